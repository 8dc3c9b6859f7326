#include "automation/Automation.h"
#include "automation/Handles.h"

#include "RecordingDispatch.h"
#include "ThrowingHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using automation::AutomationObject;
using automation::Handle;
using base::Value;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing_support::FakeDispatch;
using testing_support::RecordedCall;
using testing_support::RecordingLog;
using testing_support::raisedBy;

namespace {

Handle wrap(FakeDispatch* fake, const std::string& name = "Excel.Application") {
    return std::make_shared<AutomationObject>(fake, name);
}

// ---- The fake itself: its strictness is what lets the client tests catch faults.

TEST(RecordingDispatch, RecordsArgumentsFirstFirstAndRefusesMalformedCalls) {
    RecordingLog log;
    FakeDispatch* fake = FakeDispatch::create(log, "obj");
    fake->member("Value").accepts(testing_support::AnyAccess);

    LPOLESTR name = const_cast<LPOLESTR>(L"VALUE");
    DISPID id = 0;
    ASSERT_EQ(fake->GetIDsOfNames(IID_NULL, &name, 1, 0x0409, &id), S_OK);
    LPOLESTR unknown = const_cast<LPOLESTR>(L"NOPE");
    DISPID none = 0;
    EXPECT_EQ(fake->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &none), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(none, DISPID_UNKNOWN);

    // rgvarg holds the last argument first.
    VARIANT args[2];
    args[0].vt = VT_I4;
    args[0].lVal = 2;
    args[1].vt = VT_R8;
    args[1].dblVal = 1.5;
    DISPID putName = DISPID_PROPERTYPUT;
    DISPPARAMS twoArgs{args, nullptr, 2, 0};
    DISPPARAMS namedPut{args, &putName, 2, 1};
    DISPPARAMS unnamedPut{args, nullptr, 1, 0};
    DISPPARAMS namedMethod{args, &putName, 1, 1};
    VARIANT result;
    EXPECT_EQ(fake->Invoke(id, IID_NULL, 0x0800, DISPATCH_METHOD, &twoArgs, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(fake->Invoke(id, IID_NULL, 0x0800, DISPATCH_PROPERTYPUT, &namedPut, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(fake->Invoke(id, IID_NULL, 0x0800, DISPATCH_PROPERTYPUT, &unnamedPut, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(fake->Invoke(id, IID_NULL, 0x0800, DISPATCH_METHOD, &namedMethod, &result, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    EXPECT_EQ(fake->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(fake->Invoke(DISPID_VALUE, IID_NULL, 0x0800, DISPATCH_PROPERTYGET, &twoArgs, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);

    EXPECT_THAT(log.texts(), ElementsAre("obj.VALUE lookup lcid=0x409",
                                         "obj.NOPE lookup lcid=0x0 -> 0x80020006",
                                         "obj.VALUE method(R8:1.5,I4:2)",
                                         "obj.VALUE put(R8:1.5,I4:2)",
                                         "obj.VALUE put(I4:2) named=[] -> 0x80020004",
                                         "obj.VALUE method(I4:2) named=[-3] -> 0x80020007",
                                         "obj.VALUE get lcid=0x0 null-params -> 0x80004003",
                                         "obj.<value> get(R8:1.5,I4:2) -> 0x80020003"));
    EXPECT_THAT(log.conversation(), ElementsAre("obj.VALUE method(R8:1.5,I4:2)", "obj.VALUE put(R8:1.5,I4:2)"));
    fake->Release();
    EXPECT_TRUE(log.object("obj").destroyed);
}

// ---- The conversation of one access

TEST(AutomationConversation, PutLooksUpInSystemLocaleAndNamesTheValue) {
    testing_support::ThrowingHandler handler;
    RecordingLog log;
    FakeDispatch* app = FakeDispatch::create(log, "app");
    app->member("Visible");
    wrap(app)->put("Visible", true);

    EXPECT_THAT(log.texts(), ElementsAre("app.VISIBLE lookup lcid=0x800", "app.VISIBLE put(BOOL:-1)"));
    const RecordedCall& invoke = log.calls.at(1);
    EXPECT_EQ(invoke.lcid, 0x0800u);
    EXPECT_EQ(invoke.flags, DISPATCH_PROPERTYPUT);
    EXPECT_THAT(invoke.named, ElementsAre(DISPID_PROPERTYPUT));
}

struct TryCase {
    const char* what;
    unsigned accepts;
    bool put;                    // put() rather than call()
    std::vector<Value> args;
    std::vector<std::string> expected;   // every call the fake sees
};

TEST(AutomationConversation, TriesMethodThenGetThenPutAndStopsAtTheFirstSuccess) {
    using namespace testing_support;
    const std::string NF = " -> 0x80020003";   // DISP_E_MEMBERNOTFOUND
    const TryCase cases[] = {
        {"method succeeds", Method, false, {}, {"o.ADD lookup lcid=0x0", "o.ADD method"}},
        {"get after method", Get, false, {}, {"o.ADD lookup lcid=0x0", "o.ADD method" + NF, "o.ADD get"}},
        {"with an argument, the put last", Put, false, {Value(7)},
         {"o.ADD lookup lcid=0x0", "o.ADD method(I4:7)" + NF, "o.ADD get(I4:7)" + NF, "o.ADD put(I4:7)"}},
        {"the put takes the last argument as its value", Put, false, {Value(1), Value("x")},
         {"o.ADD lookup lcid=0x0", "o.ADD method(I4:1,BSTR:\"x\")" + NF, "o.ADD get(I4:1,BSTR:\"x\")" + NF,
          "o.ADD put(I4:1,BSTR:\"x\")"}},
        {"a failed put goes on with the read steps", Method, true, {Value(3)},
         {"o.ADD lookup lcid=0x800", "o.ADD put(I4:3)" + NF, "o.ADD lookup lcid=0x0", "o.ADD method(I4:3)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ThrowingHandler handler;
        RecordingLog log;
        FakeDispatch* fake = FakeDispatch::create(log, "o");
        fake->member("Add").accepts(c.accepts);
        Handle o = wrap(fake);
        if (c.put) {
            o->put("add", c.args.at(0));
        } else {
            o->call("add", c.args);
        }
        EXPECT_THAT(log.texts(), ElementsAreArray(c.expected));
        for (const auto& call : log.calls) {
            if (call.kind == RecordedCall::Kind::Invoke) {
                EXPECT_EQ(call.lcid, 0x0800u) << call.text();
            }
        }
    }
}

TEST(AutomationConversation, EveryAccessLooksTheNameUpAgain) {
    testing_support::ThrowingHandler handler;
    RecordingLog log;
    FakeDispatch* fake = FakeDispatch::create(log, "o");
    fake->member("SELECT").accepts(testing_support::Method);
    Handle o = wrap(fake);
    o->call("Select");
    o->call("sElEcT");
    EXPECT_THAT(log.texts(), ElementsAre("o.SELECT lookup lcid=0x0", "o.SELECT method", "o.SELECT lookup lcid=0x0",
                                         "o.SELECT method"));
}

TEST(AutomationArguments, GoPositionallyWithTheirVariantTypes) {
    testing_support::ThrowingHandler handler;
    ASSERT_EQ(GetACP(), 1252u) << "the test's ANSI texts are written in code page 1252";
    RecordingLog log;
    FakeDispatch* fake = FakeDispatch::create(log, "o");
    fake->member("RANGE").accepts(testing_support::Method);
    FakeDispatch* other = FakeDispatch::create(log, "other");
    Handle o = wrap(fake);
    Handle argObject = wrap(other, "Excel.Application:ACTIVESHEET");

    o->call("Range", {Value(42), Value(-2147483647 - 1), Value(2147483648LL), Value(1.5), Value::decimal(2, 1),
                      Value(true), Value(false), Value("a\xF1"), Value(""), Value(base::Date{2024, 1, 31}),
                      Value(base::Date{}), Value(), Value::makeList({Value(1), Value("x"), Value::makeList({Value(true)})}),
                      Value(base::ObjectRef(argObject))});

    ASSERT_EQ(log.calls.size(), 2u);
    const auto& args = log.calls[1].args;
    std::vector<std::string> texts;
    for (const auto& a : args) texts.push_back(a.text);
    EXPECT_THAT(texts, ElementsAre("I4:42", "I4:-2147483648", "R8:2147483648", "R8:1.5", "R8:2", "BOOL:-1",
                                   "BOOL:0", "BSTR:\"a\xC3\xB1\"", "BSTR:\"\"", "DATE:45322", "EMPTY", "EMPTY",
                                   "ARRAY(I4:1,BSTR:\"x\",ARRAY(BOOL:-1))", "DISPATCH:other"));
    EXPECT_EQ(args[7].wide, std::wstring(L"a\u00F1"));
    EXPECT_EQ(args[12].type, VT_ARRAY | VT_VARIANT);
    // The argument's VARIANT held a reference of its own, and gave it back.
    EXPECT_EQ(log.object("other").refs, 1);
}

// ---- Results

struct ResultCase {
    const char* what;
    std::function<void(testing_support::FakeMember&)> answer;
    Value expected;
};

VARIANT make(VARTYPE vt, std::function<void(VARIANT&)> fill) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    fill(v);
    return v;
}

TEST(AutomationResults, ComeBackAsValues) {
    const ResultCase cases[] = {
        {"integer", [](auto& m) { m.returnsI4(-7); }, Value(-7)},
        {"double", [](auto& m) { m.returnsR8(2.25); }, Value(2.25)},
        {"logical", [](auto& m) { m.returnsBool(true); }, Value(true)},
        {"wide text to ANSI", [](auto& m) { m.returnsText(L"Espa\u00F1a"); }, Value("Espa\xF1" "a")},
        {"date, time of day dropped", [](auto& m) { m.returnsVariant(make(VT_DATE, [](VARIANT& v) { v.date = 45322.75; })); },
         Value(base::Date{2024, 1, 31})},
        {"date before day 0", [](auto& m) { m.returnsVariant(make(VT_DATE, [](VARIANT& v) { v.date = -1.5; })); },
         Value(base::Date{1899, 12, 29})},
        {"currency", [](auto& m) { m.returnsVariant(make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 12345; })); },
         Value::decimal(1.2345, 4)},
        {"nothing", [](auto&) {}, Value()},
        {"an error value is no value", [](auto& m) {
             m.returnsVariant(make(VT_ERROR, [](VARIANT& v) { v.scode = static_cast<SCODE>(0x800A07E7); })); },
         Value()},
        {"a null object is no value", [](auto& m) { m.returnsVariant(make(VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; })); },
         Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ThrowingHandler handler;
        RecordingLog log;
        FakeDispatch* fake = FakeDispatch::create(log, "o");
        c.answer(fake->member("VALUE").accepts(testing_support::Method));
        EXPECT_EQ(wrap(fake)->call("Value"), c.expected);
    }
}

TEST(AutomationResults, ArraysBecomeListsOfRows) {
    testing_support::ThrowingHandler handler;
    RecordingLog log;
    FakeDispatch* fake = FakeDispatch::create(log, "o");
    // A range's values: rows 1..2 by columns 1..3, as the spreadsheet hands them out.
    SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 1}};
    automation::SafeArray array(SafeArrayCreate(VT_VARIANT, 2, bounds));
    for (LONG r = 1; r <= 2; ++r) {
        for (LONG c = 1; c <= 3; ++c) {
            LONG at[2] = {r, c};
            automation::Variant cell;
            cell.get().vt = VT_I4;
            cell.get().lVal = r * 10 + c;
            ASSERT_EQ(SafeArrayPutElement(array.get(), at, &cell.get()), S_OK);
        }
    }
    VARIANT v;
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = array.get();
    fake->member("VALUE").accepts(testing_support::Method).returnsVariant(v);

    Value rows = wrap(fake)->call("Value");
    ASSERT_TRUE(rows.isList());
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::vector<double>> got;
    for (const Value& row : *rows.list()) {
        ASSERT_TRUE(row.isList());
        got.emplace_back();
        for (const Value& cell : *row.list()) got.back().push_back(cell.asDouble());
    }
    EXPECT_EQ(got, (std::vector<std::vector<double>>{{11, 12, 13}, {21, 22, 23}}));
}

TEST(AutomationResults, ObjectsAreNamedAfterTheirParentAndMember) {
    testing_support::ThrowingHandler handler;
    RecordingLog log;
    FakeDispatch* app = FakeDispatch::create(log, "app");
    FakeDispatch& sheet = app->member("ACTIVESHEET").returnsSame("sheet");
    sheet.member("RANGE").returnsNew("range");

    Handle excel = wrap(app);
    Handle active = excel->object("ActiveSheet");
    ASSERT_TRUE(active);
    EXPECT_EQ(active->name(), "Excel.Application:ACTIVESHEET");
    Handle range = active->object("range", {Value("A1")});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->name(), "Excel.Application:ACTIVESHEET:RANGE");
    EXPECT_EQ(*log.nameOf(range->dispatch()), "range");
    // A result that is no object gives no handle.
    app->member("VISIBLE").returnsBool(true);
    EXPECT_EQ(excel->object("Visible"), nullptr);
}

// ---- The default value

TEST(AutomationDefaultValue, AnAccessThatFailsIsRepeatedOnTheDefaultObject) {
    testing_support::ThrowingHandler handler;
    RecordingLog log;
    FakeDispatch* outer = FakeDispatch::create(log, "outer");
    FakeDispatch& inner = outer->defaultValue().accepts(testing_support::Get).returnsSame("inner");
    inner.member("CELLS").accepts(testing_support::Get).returnsNew("cell");
    inner.member("NAME").accepts(testing_support::Put);

    Handle o = wrap(outer, "Excel.Application:ACTIVESHEET");
    Handle cell = o->object("Cells", {Value(1), Value(2)});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->name(), "Excel.Application:ACTIVESHEET:CELLS");
    o->put("Name", Value("New"));

    const std::string UN = " -> 0x80020006", NF = " -> 0x80020003";
    EXPECT_THAT(log.texts(), ElementsAre(
        "outer.CELLS lookup lcid=0x0" + UN, "outer.<value> get",
        "inner.CELLS lookup lcid=0x0", "inner.CELLS method(I4:1,I4:2)" + NF, "inner.CELLS get(I4:1,I4:2)",
        "outer.NAME lookup lcid=0x800" + UN, "outer.NAME lookup lcid=0x0" + UN, "outer.<value> get",
        "inner.NAME lookup lcid=0x800", "inner.NAME put(BSTR:\"New\")"));
}

TEST(AutomationDefaultValue, ADefaultThatIsItselfEndsInTheError) {
    testing_support::ThrowingHandler handler;
    RecordingLog log;
    FakeDispatch* self = FakeDispatch::create(log, "self");
    self->defaultValue().answers([self](const RecordedCall&, VARIANT* result) {
        self->AddRef();
        result->vt = VT_DISPATCH;
        result->pdispVal = self;
        return S_OK;
    });
    Handle o = wrap(self);
    auto error = raisedBy([&] { o->call("Missing"); });
    EXPECT_EQ(error.operation, "MISSING");
    std::size_t defaults = 0;
    for (const auto& c : log.calls) defaults += c.member == "<value>";
    EXPECT_GE(defaults, 1u);
    EXPECT_LE(defaults, 8u);
    o.reset();
    EXPECT_TRUE(log.object("self").destroyed) << "every default object's reference was given back";
}

// ---- Errors

struct ErrorCase {
    const char* what;
    std::function<void(FakeDispatch&)> setup;
    std::function<void(AutomationObject&)> access;
    std::string operation;
};

TEST(AutomationErrors, AFailedAccessIsAnAutomationErrorWhateverTheServerSaid) {
    const ErrorCase cases[] = {
        {"unknown member, read", [](FakeDispatch&) {}, [](AutomationObject& o) { o.call("Nope"); }, "NOPE"},
        {"unknown member, put", [](FakeDispatch&) {}, [](AutomationObject& o) { o.put("Nope", Value(1)); }, "_NOPE"},
        {"refused with an exception, put",
         [](FakeDispatch& f) { f.member("NAME").fails(DISP_E_EXCEPTION, L"That name is taken"); },
         [](AutomationObject& o) { o.put("Name", Value("x")); }, "_NAME"},
        {"refused with an exception, call",
         [](FakeDispatch& f) { f.member("SAVEAS").fails(DISP_E_EXCEPTION, L"No such folder"); },
         [](AutomationObject& o) { o.call("SaveAs", {Value("c:\\nowhere\\x.htm"), Value(44)}); }, "SAVEAS"},
        {"read of a member that only takes a put, without argument",
         [](FakeDispatch& f) { f.member("VISIBLE").accepts(testing_support::Put); },
         [](AutomationObject& o) { o.call("Visible"); }, "VISIBLE"},
        {"a default value that is no object",
         [](FakeDispatch& f) { f.defaultValue().returnsI4(5); },
         [](AutomationObject& o) { o.call("Nope"); }, "NOPE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ThrowingHandler handler;
        RecordingLog log;
        FakeDispatch* fake = FakeDispatch::create(log, "sheet");
        c.setup(*fake);
        Handle o = wrap(fake, "Excel.Application:ACTIVESHEET");
        base::RuntimeError e = raisedBy([&] { c.access(*o); });
        EXPECT_EQ(e.severity, base::Severity::Error);
        EXPECT_EQ(e.subsystem, "Excel.Application:ACTIVESHEET");
        EXPECT_EQ(e.genCode, 1001);
        EXPECT_EQ(e.subCode, 16389);
        EXPECT_EQ(e.description, "E_FAIL");
        EXPECT_EQ(e.operation, c.operation);
        EXPECT_EQ(e.osCode, 0u);
        o.reset();
        EXPECT_EQ(log.liveObjects(), 0u);
    }
}

TEST(AutomationErrors, AnArgumentThatCannotGoIsRefusedBeforeAnyCall) {
    struct Foreign : base::Object {};
    Value selfList = Value::makeList({Value(1)});
    selfList.list()->push_back(selfList);
    const std::pair<const char*, Value> cases[] = {
        {"an object that is no automation object", Value(base::ObjectRef(std::make_shared<Foreign>()))},
        {"a list that holds itself", Value::makeList({Value(2), selfList})},
    };
    for (const auto& [what, arg] : cases) {
        SCOPED_TRACE(what);
        testing_support::ThrowingHandler handler;
        RecordingLog log;
        FakeDispatch* fake = FakeDispatch::create(log, "o");
        fake->member("VALUE");
        Handle o = wrap(fake, "Excel.Application");
        base::RuntimeError e = raisedBy([&] { o->call("Value", {Value(1), arg}); });
        EXPECT_EQ(e.subsystem, "Excel.Application");
        EXPECT_EQ(e.genCode, 1001);
        EXPECT_EQ(e.operation, "VALUE");
        EXPECT_EQ(e.description, "DISP_E_TYPEMISMATCH");
        e = raisedBy([&] { o->put("Value", arg); });
        EXPECT_EQ(e.operation, "_VALUE");
        EXPECT_TRUE(log.calls.empty());
    }
    selfList.list()->clear();   // lets the list go
}

// ---- Lifetime

TEST(AutomationLifetime, TheLastHolderReleasesTheOneReference) {
    testing_support::ThrowingHandler handler;
    RecordingLog log;
    FakeDispatch* app = FakeDispatch::create(log, "app");
    app->member("WORKBOOKS").returnsNew("workbooks");
    app->member("ACTIVESHEET").returnsSame("sheet");

    Handle excel = wrap(app);
    Handle books = excel->object("Workbooks");
    Value held = excel->call("ActiveSheet");
    EXPECT_EQ(log.object("workbooks").refs, 1);
    EXPECT_EQ(log.object("sheet").refs, 2);   // the member's and the handle's

    Handle copy = books;
    books.reset();
    EXPECT_FALSE(log.object("workbooks").destroyed);
    copy.reset();
    EXPECT_TRUE(log.object("workbooks").destroyed);
    EXPECT_EQ(log.object("workbooks").releases, 1u);

    held = Value();
    EXPECT_EQ(log.object("sheet").refs, 1);
    excel.reset();
    EXPECT_EQ(log.liveObjects(), 0u);
    EXPECT_THAT(log.destroyedInOrder, ElementsAre("workbooks", "app", "sheet"));
}

// ---- Creation

TEST(AutomationCreation, AnUnregisteredProgIdIsTheClassStringError) {
    testing_support::ThrowingHandler handler;
    automation::OleScope ole;
    ASSERT_TRUE(SUCCEEDED(ole.result()));
    base::RuntimeError e = raisedBy([] { AutomationObject::create("ExcelDemo.NoSuchApplication"); });
    EXPECT_EQ(e.subsystem, "ExcelDemo.NoSuchApplication");
    EXPECT_EQ(e.genCode, 1001);
    EXPECT_EQ(e.subCode, -1);
    EXPECT_EQ(e.description, "CO_E_CLASSSTRING");
}

TEST(AutomationCreation, GoesThroughAnInstalledCreatorAndNamesTheObjectAfterTheProgId) {
    testing_support::ThrowingHandler handler;
    RecordingLog log;
    {
        testing_support::FakeServer server(log);
        Handle excel = AutomationObject::create("Excel.Application");
        EXPECT_EQ(excel->name(), "Excel.Application");
        EXPECT_EQ(excel->object("Workbooks")->name(), "Excel.Application:WORKBOOKS");

        server.failWith(static_cast<HRESULT>(0x800706BAL));
        base::RuntimeError e = raisedBy([] { AutomationObject::create("Excel.Application"); });
        EXPECT_EQ(e.subsystem, "Excel.Application");
        EXPECT_EQ(e.description, "RPC_E_SERVER_UNAVAILABLE");
    }
    EXPECT_THAT(log.conversation(), ElementsAre("create \"Excel.Application\" -> app", "app.WORKBOOKS method"));
    EXPECT_EQ(log.calls.back().text(), "create \"Excel.Application\" -> 0x800706BA");
}

TEST(AutomationCreation, HresultNames) {
    const std::pair<long, const char*> cases[] = {
        {static_cast<long>(0x800401F3L), "CO_E_CLASSSTRING"},
        {static_cast<long>(0x80040154L), "REGDB_E_CLASSNOTREG"},
        {static_cast<long>(0x80080005L), "CO_E_SERVER_EXEC_FAILURE"},
        {static_cast<long>(0x80010108L), "RPC_E_DISCONNECTED"},
        {static_cast<long>(0x80004002L), "E_NOINTERFACE"},
        {static_cast<long>(0x8007000EL), "E_OUTOFMEMORY"},
        {static_cast<long>(0x800401F0L), "CO_E_NOTINITIALIZED"},
        {static_cast<long>(0x80020009L), "DISP_E_EXCEPTION"},
        {static_cast<long>(0x80070005L), "E_ACCESSDENIED"},
        {0x12345678L, "Unknown error"},
        {0L, "Unknown error"},
    };
    for (const auto& [hr, name] : cases) EXPECT_EQ(automation::hresultName(hr), name) << std::hex << hr;
}

}  // namespace
