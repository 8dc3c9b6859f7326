// The export class against a recording IDispatch: the exact conversation of each method (member
// as sent, put or read/call, arguments with their VARIANT types, in order), the runtime errors of
// its failure tables with what was sent before them, where messages are dispatched, and what the
// object holds.

#include "app/Main.h"
#include "base/NumberText.h"
#include "export/TEXCEL.h"

#include "ExportTestSupport.h"
#include "RecordingDispatch.h"
#include "ThrowingHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using base::Date;
using base::Value;
using testing::ElementsAreArray;
using testing_support::FakeDispatch;
using testing_support::FakeServer;
using testing_support::RecordedCall;
using testing_support::RecordingLog;
using texcel::TEXCEL;
using namespace std::string_literals;

namespace {

using Calls = std::vector<std::string>;

// Takes the left list by value, so each `a + b` yields a new vector and leaves both operands as
// they were; the expected conversations below are built by chaining these.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Range, header, row, format and flag arguments are all given to the export class as list Values;
// this builds one from a brace list, nesting allowed.
Value L(std::initializer_list<Value> elements) { return Value::makeList(elements); }

// These mirror how the log writes an argument: its VARIANT type, a colon, then the value, with a
// text inside plain double quotes and nothing escaped.
std::string i4(long long v) { return "I4:" + std::to_string(v); }
std::string bstr(const std::string& s) { return "BSTR:\"" + s + "\""; }

// The calls of each step, as the log writes them.
Calls newCalls(const std::string& namePut = "") {
    // Without a name, NEW sends five calls: create, WORKBOOKS, ADD, ACTIVESHEET, then ROWS(1) and
    // the row height put; a NAME put is inserted only when the caller gives its rendered argument.
    Calls c = {"create \"Excel.Application\" -> app", "app.WORKBOOKS method",
               "workbooks.ADD method", "app.ACTIVESHEET method"};
    if (!namePut.empty()) c.push_back("sheet.NAME put(" + namePut + ")");
    return c + Calls{"sheet.ROWS method(I4:1)", "rows.ROWHEIGHT put(I4:42)"};
}
// The format goes to the whole column fetched with COLUMNS(column), and NUMBERFORMAT is invoked as
// a method with the format text.
Calls formatCalls(int column, const std::string& format) {
    return {"sheet.COLUMNS method(" + i4(column) + ")",
            "columns.NUMBERFORMAT method(" + bstr(format) + ")"};
}
// Six calls per header: the cell is addressed once by its letters for the horizontal alignment and
// twice through CELLS(1,column), one fetch for each put; BOOL:-1 is how the log writes true and
// BOOL:0 false.
Calls headerCalls(int column, const std::string& cell, bool wrap) {
    std::string cells = "sheet.CELLS method(I4:1," + i4(column) + ")";
    return {"sheet.RANGE method(" + bstr(cell) + ")", "range.HORIZONTALALIGNMENT method(I4:-4108)",
            cells, "cells.VERTICALALIGNMENT put(I4:-4108)",
            cells, std::string("cells.WRAPTEXT put(BOOL:") + (wrap ? "-1" : "0") + ")"};
}
// GENERA uses this twice: row 1 for the header text and row 2 for the data text, each pasted at
// column 1 of its row.
Calls pasteCalls(int row) {
    return {"sheet.CELLS method(" + i4(row) + ",I4:1)", "cells.SELECT method", "sheet.PASTE method"};
}
// A range is always reached through RANGE with a letters-and-rows address such as "A1:B501", never
// through CELLS pairs.
Calls rangeCall(const std::string& address) { return {"sheet.RANGE method(" + bstr(address) + ")"}; }
// Each border index costs four calls; only the weight changes between cases, while the line style
// and colour index puts stay fixed.
Calls borderCalls(int index, int weight) {
    return {"range.BORDERS method(" + i4(index) + ")", "borders.LINESTYLE put(I4:1)",
            "borders.WEIGHT put(" + i4(weight) + ")", "borders.COLORINDEX put(I4:-4105)"};
}
// The column is passed already rendered because a column given as a text reaches CELLS as a BSTR;
// the cell is fetched anew before each of its three uses.
Calls formulaCalls(int row, const std::string& column, const std::string& formula) {
    std::string cells = "sheet.CELLS method(" + i4(row) + "," + column + ")";
    return {cells, "cells.NUMBERFORMAT method(BSTR:\"General\")", cells,
            "cells.VALUE put(" + bstr(formula) + ")", cells, "cells.INTERIOR method",
            "interior.COLORINDEX put(I4:15)"};
}
// Fits one column; AUTOFIT sends this pair once for each flagged column.
Calls autofitCalls(int column) {
    return {"sheet.COLUMNS method(" + i4(column) + ")", "columns.AUTOFIT method"};
}
// saveArgs empty means SAVEAS is not sent at all; A1 is selected and the visibility put is always
// sent, and DISPLAYALERTS false goes before QUIT only when the object was told to close.
Calls endCalls(const std::string& saveArgs, bool visible, bool quit) {
    Calls c;
    // Only a non-empty save argument text adds the SAVEAS call.
    if (!saveArgs.empty()) c.push_back("workbook.SAVEAS method(" + saveArgs + ")");
    c = c + Calls{"sheet.CELLS method(I4:1,I4:1)", "cells.SELECT method",
                  std::string("app.VISIBLE put(BOOL:") + (visible ? "-1" : "0") + ")"};
    // The alert switch and QUIT come last, after the visibility put.
    if (quit) c = c + Calls{"app.DISPLAYALERTS method(BOOL:0)", "app.QUIT method"};
    return c;
}

using namespace export_tests;

// A spreadsheet application that answers everything: its sheet is "sheet", its new workbook
// "workbook"; each paste notes the clipboard's text at that moment.
class Conversation : public ::testing::Test {
protected:
    RecordingLog log;  // first: it outlives every fake
    // One entry per PASTE the sheet receives, holding the clipboard at that moment as
    // clipboardText reads it, trailing NUL included.
    std::vector<std::string> pastes;
    // Run at the end of makeExcel, so whatever it defines on the application or sheet comes after
    // the defaults; a test sets it before the NEW whose application it should shape.
    std::function<void(FakeDispatch& app, FakeDispatch& sheet)> adjust;
    // Declared after log, pastes and adjust, because the factory reads them through this and they
    // must be built first.
    FakeServer server{log, [this](RecordingLog& l) { return makeExcel(l); }};
    testing_support::ThrowingHandler handler;

    // Called once per create request, so each NEW gets its own fakes logging into the shared log;
    // answerAnyName lets every member not named here answer as well.
    FakeDispatch* makeExcel(RecordingLog& l) {
        FakeDispatch* app = FakeDispatch::create(l, "app");
        app->answerAnyName();
        app->member("Workbooks").returnsNew("workbooks", [](FakeDispatch& books) {
            books.answerAnyName();
            books.member("Add").returnsNew("workbook", [](FakeDispatch& b) { b.answerAnyName(); });
        });
        // The same sheet fake serves every ACTIVESHEET request, and the NEW test shows it stays
        // alive while the object holds it.
        FakeDispatch& sheet = app->member("ActiveSheet").returnsSame("sheet");
        sheet.answerAnyName();
        // Records the clipboard text at each paste, so tests can check the text GENERA placed
        // without reading the clipboard afterwards.
        sheet.member("Paste").answers([this](const RecordedCall&, VARIANT*) {
            pastes.push_back(export_tests::clipboardText());
            return S_OK;
        });
        // Last step, so a test's adjustment is defined after the defaults above.
        if (adjust) adjust(*app, sheet);
        return app;
    }

    // An object after NEW without arguments, with the log cleared.
    std::unique_ptr<TEXCEL> started() {
        // NEW without arguments: no sheet name, no close and not visible.
        auto o = std::make_unique<TEXCEL>();
        o->NEW();
        // Clearing leaves only the calls of the method under test in sent(), while the
        // application, workbook and sheet made by NEW stay alive.
        log.clear();
        return o;
    }
    // The log's rendering of the calls in the order they were sent, which the helpers above
    // mirror.
    Calls sent() const { return log.conversation(); }
};

// ---- the object

TEST(TexcelObject, StartsInTheInitialStateWithListsOfItsOwn) {
    // Two objects are checked so that lists shared by default between instances would show: after
    // filling a's lists, b's must still be empty.
    TEXCEL a, b;
    for (TEXCEL* o : {&a, &b}) {
        EXPECT_EQ(o->aDatos->size(), 0u);
        EXPECT_EQ(o->aCabeceras->size(), 0u);
        EXPECT_EQ(o->aFormato->size(), 0u);
        EXPECT_TRUE(o->oExcel.isNil());
        EXPECT_TRUE(o->oHoja.isNil());
        EXPECT_FALSE(o->lWrap);
        EXPECT_FALSE(o->lCierra);
        EXPECT_EQ(o->aColSuma->size(), 0u);
        EXPECT_EQ(o->aColCuenta->size(), 0u);
        EXPECT_EQ(o->nFile_formato, 0);
        EXPECT_EQ(o->cFile_saveas, "");
        EXPECT_FALSE(o->lVisible);
        EXPECT_TRUE(o->oActiveWorkBook.isNil());
    }
    // One element per list of a only; the sum over b's five lists must stay zero.
    a.aDatos->push_back(1);
    a.aCabeceras->push_back("x");
    a.aFormato->push_back("N");
    a.aColSuma->push_back(1);
    a.aColCuenta->push_back(1);
    EXPECT_EQ(b.aDatos->size() + b.aCabeceras->size() + b.aFormato->size() + b.aColSuma->size() +
                  b.aColCuenta->size(),
              0u);
}

// Worked cases: "a.xls" then "b.txt" clears the stored name but leaves -4143 from the accepted
// name; "workbookxls" has no dot yet still gets -4143; "ab" stores nothing and leaves the format
// at 0; a number or an empty value after a name changes neither.
TEST(TexcelObject, SaveAsChoosesTheFormatByTheEnding) {
    const struct {
        std::vector<Value> names;  // given in turn
        std::string stored;
        int format;
    } cases[] = {
        {{"c:\\temp\\demo.htm"}, "c:\\temp\\demo.htm", 44},
        {{"a.XLS"}, "a.XLS", -4143},
        {{"a.xls"}, "a.xls", -4143},
        {{"a.Xls"}, "a.Xls", -4143},
        {{"a.html"}, "a.html", 44},
        {{"a.HTML"}, "a.HTML", 44},
        {{"workbookxls"}, "workbookxls", -4143},
        {{"a.xls", "b.txt"}, "", -4143},  // cleared; the format of the accepted name stays
        {{"ab"}, "", 0},
        {{"a.xls", 5}, "a.xls", -4143},  // only a text is taken
        {{"a.htm", Value()}, "a.htm", 44},
        {{"a.htm", "b.XLS"}, "b.XLS", -4143},
    };
    // A fresh object per case, so every case starts from an empty name and format 0.
    for (const auto& c : cases) {
        TEXCEL o;
        // SAVEAS returns the object itself, which is what lets calls chain, as in
        // SAVEAS(...).END() further down.
        for (const Value& name : c.names) EXPECT_EQ(&o.SAVEAS(name), &o);
        EXPECT_EQ(o.cFile_saveas, c.stored) << c.stored;
        EXPECT_EQ(o.nFile_formato, c.format) << c.stored;
    }
}

// ---- NEW, END and the handles

TEST_F(Conversation, NewStartsTheApplicationAndPreparesTheSheet) {
    // The arguments are name, close switch and visible switch; a fourth is ignored, and a switch
    // that is not logical, such as "yes" or 1, leaves the member false.
    const struct {
        std::vector<Value> args;
        std::string namePut;  // empty: no put of the name
        bool lCierra, lVisible;
    } cases[] = {
        {{}, "", false, false},
        {{"New", false, true}, bstr("New"), false, true},
        {{"New", true, true, "ignored"}, bstr("New"), true, true},
        {{7, "yes", 1}, "I4:7", false, false},  // a name of any kind goes as it is
        // An argument that holds no value is left out: the sheet keeps its name, the
        // switches count as given.
        {{Value(), true, true}, "", true, true},
        {{Value(), true}, "", true, false},
        {{""}, bstr(""), false, false},
    };
    for (const auto& c : cases) {
        // Each case creates a new application through the factory, so the log is cleared to
        // compare only this NEW's calls.
        log.clear();
        TEXCEL o;
        // NEW also returns the object for chaining.
        EXPECT_EQ(&o.NEW(c.args), &o);
        EXPECT_THAT(sent(), ElementsAreArray(newCalls(c.namePut))) << c.namePut;
        EXPECT_EQ(o.lCierra, c.lCierra);
        EXPECT_EQ(o.lVisible, c.lVisible);
        // The object keeps the application, the workbook and the sheet; the workbook
        // collection and the row are released as soon as their step is done.
        EXPECT_FALSE(log.object("app").destroyed);
        EXPECT_FALSE(log.object("workbook").destroyed);
        EXPECT_FALSE(log.object("sheet").destroyed);
        EXPECT_TRUE(log.object("workbooks").destroyed);
        EXPECT_TRUE(log.object("rows").destroyed);
        // The application object's name is the ProgID it was created from; objects reached from it
        // carry that name and the members used to reach them, joined by colons.
        auto* excel = o.oExcel.objectAs<automation::AutomationObject>().get();
        ASSERT_NE(excel, nullptr);
        EXPECT_EQ(excel->name(), "Excel.Application");
        EXPECT_EQ(o.oHoja.objectAs<automation::AutomationObject>()->name(),
                  "Excel.Application:ACTIVESHEET");
        EXPECT_EQ(o.oActiveWorkBook.objectAs<automation::AutomationObject>()->name(),
                  "Excel.Application:WORKBOOKS:ADD");
    }
}

// NEW only resets what it creates and the two switches; a save name, a format, format codes and
// the wrap switch set before it must survive.
TEST_F(Conversation, NewLeavesTheOtherMembersAlone) {
    TEXCEL o;
    o.SAVEAS("a.xls");
    Value formats = L({"N"});
    o.aFormato = formats.list();
    o.lWrap = true;
    o.NEW();
    EXPECT_EQ(o.cFile_saveas, "a.xls");
    EXPECT_EQ(o.nFile_formato, -4143);
    EXPECT_EQ(o.aFormato, formats.list());
    EXPECT_TRUE(o.lWrap);
}

// The calls of the constructor with arguments must equal those of a plain construction followed by
// NEW with the same arguments.
TEST_F(Conversation, MakingWithArgumentsIsMakingThenNew) {
    TEXCEL made({"New", true, true});
    Calls byConstructor = sent();
    log.clear();
    TEXCEL plain;
    plain.NEW({"New", true, true});
    EXPECT_EQ(sent(), byConstructor);
    EXPECT_EQ(made.lCierra, plain.lCierra);
    EXPECT_EQ(made.lVisible, plain.lVisible);
    EXPECT_TRUE(made.oHoja.isObject());

    log.clear();
    // An empty argument vector does not start the application, unlike a call of NEW with no
    // arguments, which does.
    TEXCEL untouched(std::vector<Value>{});
    EXPECT_TRUE(sent().empty());
}

// Two NEWs on one object: the second's handles replace the first's and the first application is
// only released.
TEST_F(Conversation, ASecondNewReplacesAndReleasesTheHandlesAndTellsTheFirstNothing) {
    {
        TEXCEL o;
        o.NEW();
        // Cleared so the check below sees only what the second NEW let go.
        log.destroyedInOrder.clear();
        o.NEW();
        // The earlier workbook, sheet and application are let go as their replacements are
        // stored; nothing more is sent to them.
        EXPECT_THAT(log.destroyedInOrder, testing::IsSupersetOf({"app", "workbook", "sheet"}));
        // No QUIT reached any application: the replaced one is dropped without a word.
        for (const std::string& call : sent()) EXPECT_EQ(call.find("QUIT"), std::string::npos);
        // Cleared again so the checks after the block see only the releases done by the
        // destructor.
        log.destroyedInOrder.clear();
    }
    // Destroying the object releases its three handles, the workbook before the application;
    // the application is not told to quit.
    const auto& gone = log.destroyedInOrder;
    // std::find gives the end iterator for a name never destroyed, which is why the application's
    // presence is checked as well as the order.
    auto workbook = std::find(gone.begin(), gone.end(), "workbook");
    auto app = std::find(gone.begin(), gone.end(), "app");
    EXPECT_LT(workbook, app);
    EXPECT_NE(app, gone.end());
    // Every fake is released once the object is gone, the replaced ones included.
    EXPECT_EQ(log.liveObjects(), 0u);
}

// Worked case: NEW("New", true, true) with "out.xls" sends SAVEAS with the name, -4143 and two
// false flags, sets VISIBLE true, then turns the alerts off and quits.
TEST_F(Conversation, EndSavesSelectsSetsTheVisibilityAndQuitsWhenAsked) {
    const struct {
        std::vector<Value> newArgs;
        std::vector<Value> saveAs;
        Calls calls;
    } cases[] = {
        {{}, {}, endCalls("", false, false)},
        {{"New", false, true}, {"c:\\temp\\demo.htm"},
         endCalls(bstr("c:\\temp\\demo.htm") + ",I4:44,BOOL:0,BOOL:0", true, false)},
        {{"New", true, true}, {"out.xls"}, endCalls(bstr("out.xls") + ",I4:-4143,BOOL:0,BOOL:0", true, true)},
        {{"New", true, false}, {}, endCalls("", false, true)},
        // A cleared name saves nothing.
        {{"New", false, true}, {"a.htm", "a.txt"}, endCalls("", true, false)},
    };
    // Each case builds its own object and clears the log after NEW and SAVEAS, so only END's calls
    // are compared.
    for (const auto& c : cases) {
        TEXCEL o;
        o.NEW(c.newArgs);
        for (const Value& name : c.saveAs) o.SAVEAS(name);
        log.clear();
        o.END();
        EXPECT_THAT(sent(), ElementsAreArray(c.calls));
        // END leaves the application handle in place after saving, showing and quitting.
        EXPECT_TRUE(o.oExcel.isObject());  // END keeps its handles
    }
}

// A name made of blanks is no name; SAVEAS never stores one, but the member is public.
TEST_F(Conversation, EndSavesNothingForABlankName) {
    // The member is set directly, bypassing SAVEAS; a text of only blank characters still means no
    // save although a format is stored.
    auto o = started();
    o->cFile_saveas = " \t\r\n";
    o->nFile_formato = 44;
    o->END();
    EXPECT_THAT(sent(), ElementsAreArray(endCalls("", false, false)));
}

// The adjustment replaces Workbooks so the workbook's SaveAs returns DISP_E_EXCEPTION with a
// message.
TEST_F(Conversation, AFailedSaveEndsEndBeforeTheVisibilityAndTheQuit) {
    adjust = [](FakeDispatch& app, FakeDispatch&) {
        app.member("Workbooks").returnsNew("workbooks", [](FakeDispatch& books) {
            books.answerAnyName();
            books.member("Add").returnsNew("workbook", [](FakeDispatch& b) {
                b.answerAnyName();
                b.member("SaveAs").fails(DISP_E_EXCEPTION, L"folder not found");
            });
        });
    };
    TEXCEL o;
    o.NEW({"New", true, true});
    o.SAVEAS("c:\\nowhere\\demo.htm");
    log.clear();
    // raisedBy runs the call and returns the runtime error it raised.
    auto e = testing_support::raisedBy([&] { o.END(); });
    // The failing SaveAs is reported as a runtime error of code 1001 naming SAVEAS, and nothing
    // after it, neither the select nor the visibility nor the quit, appears in the log.
    EXPECT_EQ(e.genCode, 1001);
    EXPECT_EQ(e.operation, "SAVEAS");
    EXPECT_TRUE(sent().empty());
}

// ---- range formatting

TEST_F(Conversation, SombraShadesTheRangeGrey) {
    // The range list is {first row, first column, last row, last column}, so {1,1,1,1} becomes
    // "A1:A1".
    auto o = started();
    o->SOMBRA(L({1, 1, 1, 1}));
    EXPECT_THAT(sent(), ElementsAreArray(rangeCall("A1:A1") + Calls{"range.INTERIOR method",
                                                                    "interior.COLORINDEX put(I4:15)",
                                                                    "interior.PATTERN put(I4:1)"}));
    // The interior and range fakes are gone once SOMBRA returns; only NEW's three handles remain.
    EXPECT_EQ(log.liveObjects(), 3u);  // app, workbook, sheet: range and interior are released
}

// Each argument falls back by its kind alone: a font that is not a text becomes VERDANA, a size
// that is not a number 9, a bold switch that is not logical false; an empty name or a size of 0 is
// sent as it is.
TEST_F(Conversation, FuenteSetsTheFontWithDefaultsByKind) {
    const struct {
        Value font, size, bold;
        Calls puts;
    } cases[] = {
        {"ARIAL", 10, false, {bstr("ARIAL"), "I4:10", "BOOL:0"}},
        {Value(), Value(), Value(), {bstr("VERDANA"), "I4:9", "BOOL:0"}},
        {12, "10", 1, {bstr("VERDANA"), "I4:9", "BOOL:0"}},
        {"", 0, true, {bstr(""), "I4:0", "BOOL:-1"}},  // only the kind is tested
    };
    for (const auto& c : cases) {
        auto o = started();
        o->FUENTE(L({1, 1, 1, 2}), c.font, c.size, c.bold);
        EXPECT_THAT(sent(), ElementsAreArray(rangeCall("A1:B1") +
                                             Calls{"range.FONT method", "font.NAME put(" + c.puts[0] + ")",
                                                   "font.SIZE put(" + c.puts[1] + ")",
                                                   "font.BOLD put(" + c.puts[2] + ")"}));
    }
    // With only the range given, all three defaults apply.
    auto o = started();
    o->FUENTE(L({1, 1, 1, 2}));
    EXPECT_THAT(sent(), testing::Contains("font.NAME put(" + bstr("VERDANA") + ")"));
}

// Argument order is range, weight, outer, inside horizontal, inside vertical; 7 to 10 follow the
// outer switch, 11 the inside vertical one but only when the columns differ, 12 the inside
// horizontal one only when the rows differ.
TEST_F(Conversation, DrawContornoDrawsTheBordersAsked) {
    // none is an empty Value: a switch given as none draws nothing and raises no error.
    const Value on = true, off = false, none;
    const struct {
        Value range, weight, outer, insideH, insideV;
        const char* address;
        std::vector<int> borders;
        int lineWeight;
    } cases[] = {
        {L({1, 1, 501, 2}), 1, on, on, on, "A1:B501", {7, 8, 9, 10, 11, 12}, 2},
        {L({1, 1, 1, 1}), 1, on, on, on, "A1:A1", {7, 8, 9, 10}, 2},
        {L({1, 1, 1, 2}), 1, on, on, on, "A1:B1", {7, 8, 9, 10, 11}, 2},
        {L({1, 1, 501, 1}), 1, on, on, on, "A1:A501", {7, 8, 9, 10, 12}, 2},
        {L({1, 1, 5, 3}), 2, off, off, on, "A1:C5", {11}, -4138},
        {L({1, 1, 5, 3}), 3, none, on, none, "A1:C5", {12}, 2},
        {L({1, 1, 5, 3}), 0, on, none, none, "A1:C5", {7, 8, 9, 10}, 2},
        {L({1, 1, 5, 3}), "2", on, none, none, "A1:C5", {7, 8, 9, 10}, 2},
        {L({1, 1, 5, 3}), Value::decimal(2, 1), on, none, none, "A1:C5", {7, 8, 9, 10}, -4138},
        {L({1, 1, 5, 3}), none, none, none, none, "A1:C5", {}, 2},
        {L({5, 2, 1, 1}), 1, none, on, on, "B5:A1", {11, 12}, 2},
        {L({1, 27, 2, 28}), 1, none, none, on, "AA1:AB2", {11}, 2},
        {L({1, "1", 2, 1}), 1, none, none, on, "A1:A2", {}, 2},  // the same column, as text
    };
    // Worked case: {1,27,2,28} gives "AA1:AB2"; the rows differ but only the inside vertical
    // switch is on, so only border 11 is drawn, with weight 2.
    for (const auto& c : cases) {
        auto o = started();
        o->DRAWCONTORNO(c.range, c.weight, c.outer, c.insideH, c.insideV);
        Calls expected = rangeCall(c.address);
        // The weight put is -4138 only when the weight equals the number 2 (2 or 2.0); the text
        // "2", 0, 1, 3 or none all give 2.
        for (int b : c.borders) expected = expected + borderCalls(b, c.lineWeight);
        EXPECT_THAT(sent(), ElementsAreArray(expected)) << c.address;
    }
}

// ---- filling the sheet

TEST_F(Conversation, GeneraWithTheExportActionsArguments) {
    // GENERA with the arguments the export action uses: two "N" format codes, two headers, 500
    // generated rows and no wrap.
    auto o = started();
    Value rows = app::generateRows(500);
    o->GENERA(L({"N", "N"}), L({"Code", "Number"}), rows, false);
    EXPECT_THAT(sent(), ElementsAreArray(formatCalls(1, "#######0") + formatCalls(2, "#######0") +
                                         headerCalls(1, "A1", false) + headerCalls(2, "B1", false) +
                                         pasteCalls(1) + pasteCalls(2)));
    // Each of the three numbers of a row, i*2, i*3 and i*4, goes through numberText and is
    // followed by a tab; the row ends in CR LF.
    std::string data;
    for (int i = 1; i <= 500; ++i) {
        for (int f : {2, 3, 4}) data += base::numberText(base::Number{double(i * f), 0, true}) + "\t";
        data += "\r\n";
    }
    ASSERT_EQ(pastes.size(), 2u);
    EXPECT_EQ(pastes[0], "Code\tNumber\t\0"s);
    EXPECT_EQ(pastes[1], data + '\0');
    // The data text is placed last and nothing takes it off the clipboard after its paste.
    EXPECT_EQ(export_tests::clipboardText(), data + '\0');  // the data text stays on it
    // GENERA keeps the rows it was given as its data list.
    EXPECT_EQ(o->aDatos, rows.list());
}

// Format codes are matched exactly: "ND", "D" and "C" have formats of their own, while "n", "N "
// and "NUM" all fall to "General", so neither case nor trailing blanks are forgiven.
TEST_F(Conversation, GeneraTakesEachArgumentOnlyWhenAcceptable) {
    Value formats = L({"ND", "D", "C", "n", "N ", "NUM"});
    Value headers = L({"Code"});
    Value rows = L({L({1, Value(), 3})});
    const struct {
        const char* why;
        // Arguments are codes, headers, rows and wrap switch; missing ones are filled with empty
        // Values by `at` below.
        std::vector<Value> first, second;  // GENERA's arguments in two calls on one object
        Calls secondCalls;
        std::vector<std::string> secondPastes;
        bool wrap;
    } cases[] = {
        {"every code's format",
         {},
         {formats},
         formatCalls(1, "###.##0,00") + formatCalls(2, "dd/mm/yy;@") + formatCalls(3, "@") +
             formatCalls(4, "General") + formatCalls(5, "General") + formatCalls(6, "General") +
             pasteCalls(1) + pasteCalls(2),
         {"\0"s, "\0"s},
         false},
        {"no headers and no rows: empty texts are still pasted",
         {},
         {Value(), L({}), L({}), true},
         pasteCalls(1) + pasteCalls(2),
         {"\0"s, "\0"s},
         false},
        {"a second call with only format codes writes the stored headers and rows again",
         {formats, headers, rows, true},
         {L({"N"})},
         formatCalls(1, "#######0") + headerCalls(1, "A1", true) + pasteCalls(1) + pasteCalls(2),
         {"Code\t\0"s, "         1\t\t         3\t\r\n\0"s},
         true},
        {"an empty list of codes replaces the codes; empty headers and rows replace nothing",
         {formats, headers, rows},
         {L({}), L({}), L({})},
         headerCalls(1, "A1", false) + pasteCalls(1) + pasteCalls(2),
         {"Code\t\0"s, "         1\t\t         3\t\r\n\0"s},
         false},
        {"a wrap switch with empty headers changes nothing",
         {Value(), headers, Value(), true},
         {Value(), L({}), Value(), false},
         headerCalls(1, "A1", true) + pasteCalls(1) + pasteCalls(2),
         {"Code\t\0"s, "\0"s},
         true},
        {"a wrap switch that is not logical changes nothing",
         {Value(), headers, Value(), true},
         {Value(), L({"X"}), Value(), 1},
         headerCalls(1, "A1", true) + pasteCalls(1) + pasteCalls(2),
         {"X\t\0"s, "\0"s},
         true},
        {"codes that are not a list are not taken",
         {L({"N"})},
         {"N"},
         formatCalls(1, "#######0") + pasteCalls(1) + pasteCalls(2),
         {"\0"s, "\0"s},
         false},
    };
    // The first call fills the stored members; only the second call's calls and pastes are
    // compared.
    for (const auto& c : cases) {
        auto o = started();
        auto call = [&](const std::vector<Value>& a) {
            // A position beyond the given arguments becomes an empty Value, so a case lists only
            // its leading arguments.
            auto at = [&](std::size_t i) { return i < a.size() ? a[i] : Value(); };
            o->GENERA(at(0), at(1), at(2), at(3));
        };
        call(c.first);
        log.clear();
        pastes.clear();
        call(c.second);
        EXPECT_THAT(sent(), ElementsAreArray(c.secondCalls)) << c.why;
        EXPECT_THAT(pastes, ElementsAreArray(c.secondPastes)) << c.why;
        // lWrap changes only through a logical switch given with a non-empty header list.
        EXPECT_EQ(o->lWrap, c.wrap) << c.why;
    }
}

// 27 headers make 27 header steps of six calls plus the two three-call pastes; the last header's
// cell is AA1, past the single letters.
TEST_F(Conversation, GeneraAddressesHeadersPastColumnZ) {
    auto o = started();
    Value headers = L({});
    // Headers h1 to h27 are pushed into the list in place, no format codes given.
    for (int c = 1; c <= 27; ++c) headers.list()->push_back("h" + std::to_string(c));
    o->GENERA(Value(), headers);
    Calls s = sent();
    Calls last = headerCalls(27, "AA1", false) + pasteCalls(1) + pasteCalls(2);
    // 27 * 6 + 6 = 168 calls; only the tail from the 27th header on is compared.
    ASSERT_EQ(s.size(), 27 * 6 + 6u);
    EXPECT_EQ(Calls(s.end() - last.size(), s.end()), last);
}

// The mended texts: every cell keeps its column, NUL bytes alone are left out, and fields that
// the paste would split are quoted.
TEST_F(Conversation, GeneraPastesTextsThatKeepEveryCellInItsPlace) {
    // The row list mixes every kind: a number, text, logical, date, empty value and decimal; texts
    // with tab, CR LF, quote and NUL; an empty row; and a row holding an empty value and a list.
    auto o = started();
    Value rows = L({
        L({1234, "abc", true, Value(Date{2005, 12, 31}), Value(), Value::decimal(2.5, 1)}),
        L({"a\tb", "two\r\nlines", "\"q\"", "x\0y"s, Value(Date{})}),
        L({}),
        L({Value(), L({})}),
    });
    o->GENERA(Value(), L({"Co\0de"s, "Num\tber"}), rows);
    ASSERT_EQ(pastes.size(), 2u);
    // The NUL inside "Co\0de" is dropped, giving "Code", and "Num\tber" is quoted because its tab
    // would split the cell.
    EXPECT_EQ(pastes[0], "Code\t\"Num\tber\"\t\0"s);
    // Worked row: 1234 is right-aligned in ten characters, true is "T", the date is
    // month/day/two-digit year, the empty value an empty field, 2.5 with one decimal uses a comma;
    // inner quotes are doubled inside the quoted field, the empty date is "  /  /  ", and a list
    // cell is empty.
    EXPECT_EQ(pastes[1],
              "      1234\tabc\tT\t12/31/05\t\t         2,5\t\r\n"
              "\"a\tb\"\t\"two\r\nlines\"\t\"\"\"q\"\"\"\txy\t  /  /  \t\r\n"
              "\r\n"
              "\t\t\r\n\0"s);
}

// The clipboard test shows a 2000 ms hold is reported busy while a 100 ms one is waited out; a
// 1500 ms hold here is reported busy as well.
TEST_F(Conversation, GeneraRaisesInsteadOfPastingWhenTheClipboardStaysBusy) {
    auto o = started();
    export_tests::ClipboardHolder holder(1500);
    ASSERT_TRUE(holder.held());
    // With no codes and one header, the failure comes when the header text is placed after A1 is
    // selected.
    auto e = testing_support::raisedBy([&] { o->GENERA(Value(), L({"Code"})); });
    EXPECT_EQ(e.subsystem, "TEXCEL");
    EXPECT_EQ(e.operation, "COPYCLIPBOARD");
    EXPECT_EQ(e.subCode, texcel::ClipboardError::busySubCode);
    // The header cell was formatted and A1 selected; nothing was pasted.
    EXPECT_THAT(sent(), ElementsAreArray(headerCalls(1, "A1", false) +
                                         Calls{"sheet.CELLS method(I4:1,I4:1)", "cells.SELECT method"}));
}

// Another program that replaces the clipboard while the application pastes: the paste is made
// again at the same cell with the text placed anew; three changed pastes in a row are an error,
// and nothing after them is sent.
TEST_F(Conversation, GeneraPastesAgainWhileAnotherProgramChangesTheClipboardAndThenGivesUp) {
    // Both expected clipboard texts end in the NUL that clipboardText keeps.
    const std::string header = "Code\t\0"s, data = "         1\t\r\n\0"s;
    const struct {
        const char* why;
        // The counter runs across header and data pastes: index 0 is the first header paste and
        // later indexes include the repeats.
        std::vector<int> changed;  // the pastes (counted from 0) during which the clipboard changes
        Calls calls;
        std::vector<std::string> pasted;
        bool raises;
    } cases[] = {
        {"the header paste changed once", {0},
         pasteCalls(1) + pasteCalls(1) + pasteCalls(2), {header, header, data}, false},
        {"the data paste changed twice", {1, 2},
         pasteCalls(1) + pasteCalls(2) + pasteCalls(2) + pasteCalls(2), {header, data, data, data}, false},
        {"every header paste changed", {0, 1, 2},
         pasteCalls(1) + pasteCalls(1) + pasteCalls(1), {header, header, header}, true},
        {"every data paste changed", {1, 2, 3},
         pasteCalls(1) + pasteCalls(2) + pasteCalls(2) + pasteCalls(2), {header, data, data, data}, true},
    };
    // Worked case "the data paste changed twice": paste 0 is the header, pastes 1 and 2 are data
    // pastes spoiled by the intruder, and paste 3 repeats the data at row 2 and succeeds, so four
    // pastes and no error.
    for (const auto& c : cases) {
        std::size_t paste = 0;
        // Set before started(), because only the application made by NEW picks up the adjustment;
        // it captures the counter and the case by reference.
        adjust = [&](FakeDispatch&, FakeDispatch& sheet) {
            sheet.member("Paste").answers([&](const RecordedCall&, VARIANT*) {
                pastes.push_back(export_tests::clipboardText());
                if (std::count(c.changed.begin(), c.changed.end(), int(paste++))) {
                    // Replacing the clipboard from inside PASTE plays the other program that
                    // changes it while the application pastes.
                    EXPECT_TRUE(texcel::COPYCLIPBOARD("INTRUDER\t999").placed);
                }
                return S_OK;
            });
        };
        auto o = started();
        pastes.clear();
        auto genera = [&] { o->GENERA(Value(), L({"Code"}), L({L({1})})); };
        // Three changed pastes in a row for one text raise the changed-clipboard error and stop
        // GENERA; fewer are retried silently.
        if (c.raises) {
            auto e = testing_support::raisedBy(genera);
            EXPECT_EQ(e.subsystem, "TEXCEL") << c.why;
            EXPECT_EQ(e.operation, "COPYCLIPBOARD") << c.why;
            EXPECT_EQ(e.subCode, texcel::ClipboardError::changedSubCode) << c.why;
            EXPECT_EQ(e.description, "Another program changed the clipboard during the paste") << c.why;
        } else {
            genera();
        }
        // No format codes were given, so every case starts with the one header's six calls.
        EXPECT_THAT(sent(), ElementsAreArray(headerCalls(1, "A1", false) + c.calls)) << c.why;
        EXPECT_THAT(pastes, ElementsAreArray(c.pasted)) << c.why;
    }
}

// ---- formulas and column widths

TEST_F(Conversation, FuncionWritesBothListsSumsFirst) {
    // The formula row is the given row plus 3, so 502 writes row 505 and 10 writes row 13; a sum
    // covers rows 2 to the given row, a count rows 2 to the given row plus 1.
    const struct {
        const char* why;
        std::vector<std::vector<Value>> calls;  // FUNCION's arguments, call by call
        Calls lastCalls;                         // what the last call sends
    } cases[] = {
        {"the export action's sums",
         {{"SUMA", L({1, 2}), 502}},
         formulaCalls(505, "I4:1", "=SUMA(A2:A502)") + formulaCalls(505, "I4:2", "=SUMA(B2:B502)")},
        {"a count after the sums writes the sums again, then the counts",
         {{"SUMA", L({1, 2}), 502}, {"CONTARA", L({2, 3}), 502}},
         formulaCalls(505, "I4:1", "=SUMA(A2:A502)") + formulaCalls(505, "I4:2", "=SUMA(B2:B502)") +
             formulaCalls(505, "I4:2", "=CONTARA(B2:B503)") +
             formulaCalls(505, "I4:3", "=CONTARA(C2:C503)")},
        {"a name that differs in case or by a blank takes no list, and writes in its own row",
         {{"SUMA", L({1}), 502}, {"suma", L({5}), 10}, {"SUMA ", L({6}), 10}},
         formulaCalls(13, "I4:1", "=SUMA(A2:A10)")},
        {"an empty list empties the sums",
         {{"SUMA", L({1}), 502}, {"CONTARA", L({27}), 502}, {"SUMA", L({}), 502}},
         formulaCalls(505, "I4:27", "=CONTARA(AA2:AA503)")},
        {"a column list that is not a list keeps the stored one",
         {{"SUMA", L({2}), 502}, {"SUMA", 3, 20}},
         formulaCalls(23, "I4:2", "=SUMA(B2:B20)")},
        {"a column given as a text goes to Cells as it is",
         {{"SUMA", L({"3"}), 502}},
         formulaCalls(505, bstr("3"), "=SUMA(C2:C502)")},
        {"another name on a new object writes nothing and needs no row",
         {{"MEDIA", L({1}), Value()}},
         {}},
        {"no name at all",
         {{}},
         {}},
    };
    // Every call of a case runs on one object, so lists stored by earlier calls carry into the
    // last one.
    for (const auto& c : cases) {
        auto o = started();
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            const auto& a = c.calls[i];
            auto at = [&](std::size_t k) { return k < a.size() ? a[k] : Value(); };
            // The log is cleared just before the last call, so only that call's calls are
            // compared.
            if (i + 1 == c.calls.size()) log.clear();
            // FUNCION returns the object itself even when it writes nothing.
            EXPECT_EQ(&o->FUNCION(at(0), at(1), at(2)), o.get());
        }
        EXPECT_THAT(sent(), ElementsAreArray(c.lastCalls)) << c.why;
    }
}

// Flags are matched to columns by their 1-based position: {false,true,true} fits columns 2 and 3,
// and an empty flag is skipped like false.
TEST_F(Conversation, AutofitFitsTheFlaggedColumns) {
    const struct {
        Value flags;
        Calls calls;
    } cases[] = {
        {L({false, true, true}), autofitCalls(2) + autofitCalls(3)},
        {L({}), {}},
        {L({Value(), true}), autofitCalls(2)},
        {L({true}), autofitCalls(1)},
    };
    // A new started object per case; an empty flag list sends nothing.
    for (const auto& c : cases) {
        auto o = started();
        EXPECT_EQ(&o->AUTOFIT(c.flags), o.get());
        EXPECT_THAT(sent(), ElementsAreArray(c.calls));
    }
}

// ---- the failure tables

TEST_F(Conversation, EveryRowOfTheFailureTables) {
    // A date value is used below as an argument of a kind none of the methods accept.
    const Value d = Value(Date{2020, 1, 2});
    const struct {
        const char* why;
        std::function<void(TEXCEL&)> call;
        // The failure constants hold the descriptions and codes written out from the tables;
        // sentBefore is what reached the application before the error.
        Failure failure;
        Calls sentBefore;
    } cases[] = {
        // column letters and ranges
        {"column 0", [](TEXCEL& o) { o.SOMBRA(L({1, 0, 1, 1})); }, kBound, {}},
        {"column 703", [](TEXCEL& o) { o.FUENTE(L({1, 1, 1, 703})); }, kBound, {}},
        {"column as a text", [](TEXCEL& o) { o.SOMBRA(L({1, "703", 1, 1})); }, kBound, {}},
        {"column as a text with no number", [](TEXCEL& o) { o.SOMBRA(L({1, "AA", 1, 1})); }, kBound, {}},
        {"range missing", [](TEXCEL& o) { o.SOMBRA(); }, kRangeKind, {}},
        {"range a number", [](TEXCEL& o) { o.FUENTE(5); }, kRangeKind, {}},
        {"range a logical value", [](TEXCEL& o) { o.DRAWCONTORNO(true); }, kRangeKind, {}},
        {"range a date", [d](TEXCEL& o) { o.SOMBRA(d); }, kRangeKind, {}},
        {"range of three", [](TEXCEL& o) { o.SOMBRA(L({1, 1, 1})); }, kBound, {}},
        {"column nothing", [](TEXCEL& o) { o.SOMBRA(L({1, Value(), 1, 1})); }, kColumnKind, {}},
        {"column logical", [](TEXCEL& o) { o.FUENTE(L({1, 1, 1, false})); }, kColumnKind, {}},
        {"column a list", [](TEXCEL& o) { o.DRAWCONTORNO(L({1, L({1}), 1, 1})); }, kColumnKind, {}},
        {"row a text", [](TEXCEL& o) { o.SOMBRA(L({"1", 1, 1, 1})); }, kNumberText, {}},
        {"row nothing", [](TEXCEL& o) { o.SOMBRA(L({1, 1, Value(), 1})); }, kNumberText, {}},
        {"outer switch not logical",
         [](TEXCEL& o) { o.DRAWCONTORNO(L({1, 1, 2, 2}), 1, "yes", true, true); }, kConditional,
         rangeCall("A1:B2")},
        {"inside vertical switch not logical, tested after the outer edges",
         [](TEXCEL& o) { o.DRAWCONTORNO(L({1, 1, 2, 2}), 1, true, true, 1); }, kConditional,
         rangeCall("A1:B2") + borderCalls(7, 2) + borderCalls(8, 2) + borderCalls(9, 2) +
             borderCalls(10, 2)},
        {"inside horizontal switch not logical, tested last",
         [](TEXCEL& o) { o.DRAWCONTORNO(L({1, 1, 2, 2}), 1, false, L({}), true); }, kConditional,
         rangeCall("A1:B2") + borderCalls(11, 2)},
        // filling
        {"a header that is not a text",
         [](TEXCEL& o) { o.GENERA(L({"N"}), L({"Code", 2, "Number"})); }, kPlus,
         formatCalls(1, "#######0") + headerCalls(1, "A1", false)},
        // formulas
        {"function name a number", [](TEXCEL& o) { o.FUNCION(1, L({1}), 10); }, kEquals, {}},
        {"function name a logical value", [](TEXCEL& o) { o.FUNCION(true); }, kEquals, {}},
        {"function name a date", [d](TEXCEL& o) { o.FUNCION(d); }, kEquals, {}},
        {"function name a list", [](TEXCEL& o) { o.FUNCION(L({"SUMA"}), L({1}), 10); }, kEquals, {}},
        {"sum column 0 after a good one", [](TEXCEL& o) { o.FUNCION("SUMA", L({1, 0}), 10); }, kBound,
         formulaCalls(13, "I4:1", "=SUMA(A2:A10)")},
        {"sum column nothing", [](TEXCEL& o) { o.FUNCION("SUMA", L({Value()}), 10); }, kColumnKind, {}},
        {"count column 703", [](TEXCEL& o) { o.FUNCION("CONTARA", L({703}), 10); }, kBound, {}},
        {"sum row a text", [](TEXCEL& o) { o.FUNCION("SUMA", L({1}), "10"); }, kNumberText, {}},
        {"sum row missing", [](TEXCEL& o) { o.FUNCION("SUMA", L({1})); }, kNumberText, {}},
        {"count row missing", [](TEXCEL& o) { o.FUNCION("CONTARA", L({1})); }, kPlus, {}},
        {"count row logical", [](TEXCEL& o) { o.FUNCION("CONTARA", L({1}), true); }, kPlus, {}},
        {"count row a list", [](TEXCEL& o) { o.FUNCION("CONTARA", L({1}), L({10})); }, kPlus, {}},
        {"count row a text of two", [](TEXCEL& o) { o.FUNCION("CONTARA", L({1}), "10"); }, kPlus, {}},
        {"count row a text of one", [](TEXCEL& o) { o.FUNCION("CONTARA", L({1}), "9"); }, kNumberText, {}},
        {"count row a date", [d](TEXCEL& o) { o.FUNCION("CONTARA", L({1}), d); }, kNumberText, {}},
        {"count row bad after sums", [](TEXCEL& o) {
             o.FUNCION("SUMA", L({1}), 10);
             o.FUNCION("CONTARA", L({2}), true);
         }, kNumberText, formulaCalls(13, "I4:1", "=SUMA(A2:A10)")},
        {"flags missing", [](TEXCEL& o) { o.AUTOFIT(); }, kLength, {}},
        {"flags a number", [](TEXCEL& o) { o.AUTOFIT(3); }, kLength, {}},
        {"flags a logical value", [](TEXCEL& o) { o.AUTOFIT(true); }, kLength, {}},
        {"flags a date", [d](TEXCEL& o) { o.AUTOFIT(d); }, kLength, {}},
        {"a number as the first flag", [](TEXCEL& o) { o.AUTOFIT(L({1, true})); }, kFlag, {}},
        {"a text flag after a fitted column", [](TEXCEL& o) { o.AUTOFIT(L({true, "T", true})); }, kFlag,
         autofitCalls(1)},
        {"a date flag", [d](TEXCEL& o) { o.AUTOFIT(L({false, d})); }, kFlag, {}},
        {"a list flag", [](TEXCEL& o) { o.AUTOFIT(L({L({})})); }, kFlag, {}},
    };
    // Each row runs on a fresh started object, so sentBefore holds only the calls of that row's
    // call.
    for (const auto& c : cases) {
        auto o = started();
        // raisedBy returns the error the call raised, so the row can be compared field by field.
        auto e = testing_support::raisedBy([&] { c.call(*o); });
        // The why text labels any failed comparison with the row it came from.
        expectFailure(e, c.failure, c.why);
        // Worked row: an inside vertical switch of 1 fails only after the range and the four outer
        // borders were sent, because the outer switch is looked at first.
        EXPECT_THAT(sent(), ElementsAreArray(c.sentBefore)) << c.why;
    }
}

// Before NEW the handles are empty: the first message to one fails, after what went before.
TEST_F(Conversation, MethodsBeforeNewFailAtTheirFirstUseOfAHandle) {
    // Before NEW the handles are empty, and the failure names the first member sent to one, in
    // upper case; with a file, END fails at SAVEAS before any CELLS call.
    const struct {
        const char* why;
        std::function<void(TEXCEL&)> call;
        const char* operation;
    } cases[] = {
        {"SOMBRA", [](TEXCEL& o) { o.SOMBRA(L({1, 1, 1, 1})); }, "RANGE"},
        {"FUENTE", [](TEXCEL& o) { o.FUENTE(L({1, 1, 1, 1})); }, "RANGE"},
        {"DRAWCONTORNO", [](TEXCEL& o) { o.DRAWCONTORNO(L({1, 1, 1, 1})); }, "RANGE"},
        {"GENERA with codes", [](TEXCEL& o) { o.GENERA(L({"N"})); }, "COLUMNS"},
        {"GENERA without anything", [](TEXCEL& o) { o.GENERA(); }, "CELLS"},
        {"FUNCION", [](TEXCEL& o) { o.FUNCION("SUMA", L({1}), 10); }, "CELLS"},
        {"AUTOFIT", [](TEXCEL& o) { o.AUTOFIT(L({true})); }, "COLUMNS"},
        {"END", [](TEXCEL& o) { o.END(); }, "CELLS"},
        {"END with a file", [](TEXCEL& o) { o.SAVEAS("a.xls").END(); }, "SAVEAS"},
        {"an unknown method by name", [](TEXCEL& o) { o.send("Guardar"); }, "GUARDAR"},
    };
    // Plain objects without NEW: nothing here may reach the fake server.
    for (const auto& c : cases) {
        TEXCEL o;
        auto e = testing_support::raisedBy([&] { c.call(o); });
        expectFailure(e, noMethod(c.operation), c.why);
    }
    // No application was ever created, so the log holds no calls at all.
    EXPECT_TRUE(log.calls.empty());
    // What needs no handle does not fail.
    TEXCEL o;
    // These touch no handle: an unknown formula name writes nothing, flags without a true one fit
    // nothing, and SAVEAS only stores the name.
    o.FUNCION("MEDIA", L({1}), 10);
    o.AUTOFIT(L({false, Value()}));
    o.SAVEAS("x.htm");
}

// The error report names the method that was running.
TEST_F(Conversation, AnErrorCarriesTheMethodsFrame) {
    // The handler copies the call stack at the moment of the error and throws, which unwinds out
    // of FUNCION.
    auto o = started();
    std::vector<base::FrameInfo> frames;
    // setErrorHandler returns the handler it replaced, which is put back after the throw so later
    // tests keep their own.
    auto previous = base::setErrorHandler([&](const base::RuntimeError& e) -> std::optional<Value> {
        frames = base::callStack();
        throw testing_support::RaisedError(e);
    });
    // Column 0 in the sum list is a bound error, raised inside FUNCION.
    EXPECT_THROW(o->FUNCION("SUMA", L({0}), 10), testing_support::RaisedError);
    base::setErrorHandler(std::move(previous));
    ASSERT_FALSE(frames.empty());
    // The innermost frame, the one at index 0, names the class and method that was running.
    EXPECT_EQ(frames[0].routine, "TEXCEL:FUNCION");
    // Once the exception has left FUNCION its frame is gone and the stack is empty again.
    EXPECT_TRUE(base::callStack().empty());
}

// ---- by name

TEST_F(Conversation, MethodsByNameWithoutRegardToCase) {
    // Names are matched without regard to case, and send returns the object for NEW, SAVEAS,
    // FUNCION and AUTOFIT, but null for the others.
    TEXCEL o;
    EXPECT_EQ(o.send("new", {"New", false, true}), &o);
    EXPECT_EQ(o.lVisible, true);
    EXPECT_EQ(o.send("SaveAs", {"a.XLS"}), &o);
    EXPECT_EQ(o.nFile_formato, -4143);
    log.clear();
    // DRAWCONTORNO by name with weight 2 and only the outer switch: the four outer borders with
    // weight -4138.
    EXPECT_EQ(o.send("drawContorno", {L({1, 1, 1, 1}), 2, true}), nullptr);
    EXPECT_THAT(sent(), ElementsAreArray(rangeCall("A1:A1") + borderCalls(7, -4138) +
                                         borderCalls(8, -4138) + borderCalls(9, -4138) +
                                         borderCalls(10, -4138)));
    // END keeps its handles and the stored name, so each spelling sends the same save, select and
    // visibility again.
    for (const char* end : {"End", "END", "end"}) {
        log.clear();
        EXPECT_EQ(o.send(end), nullptr);
        EXPECT_THAT(sent(), ElementsAreArray(endCalls(bstr("a.XLS") + ",I4:-4143,BOOL:0,BOOL:0", true,
                                                      false)));
    }
    const struct {
        const char* name;
        std::vector<Value> args;
        bool returnsSelf;
    } results[] = {
        {"Fuente", {L({1, 1, 1, 1})}, false}, {"GENERA", {}, false},
        {"funcion", {}, true},                {"Sombra", {L({1, 1, 1, 1})}, false},
        {"AutoFit", {L({})}, true},
    };
    // The empty GENERA and FUNCION calls succeed on this started object, so only their return
    // values are checked.
    for (const auto& r : results) EXPECT_EQ(o.send(r.name, r.args), r.returnsSelf ? &o : nullptr) << r.name;
}

// ---- where messages are dispatched

TEST_F(Conversation, MessagesAreDispatchedOnlyAtThePumpPoints) {
    // The probe notes how many calls had been logged when its message was dispatched, showing
    // where inside a method the pump ran.
    std::size_t sentWhenDispatched = 0;
    export_tests::PumpProbe probe([&] { sentWhenDispatched = log.conversation().size(); });
    const struct {
        const char* why;
        std::function<void(TEXCEL&)> call;
        int dispatchedAfter;  // calls sent before the message was dispatched; -1: not dispatched
    } cases[] = {
        {"SOMBRA, at its end", [](TEXCEL& o) { o.SOMBRA(L({1, 1, 1, 1})); }, 4},
        {"DRAWCONTORNO, at its end", [](TEXCEL& o) { o.DRAWCONTORNO(L({1, 1, 2, 2}), 1, true); }, 17},
        {"DRAWCONTORNO drawing nothing", [](TEXCEL& o) { o.DRAWCONTORNO(L({1, 1, 2, 2})); }, 1},
        {"GENERA, at its first data cell",
         [](TEXCEL& o) { o.GENERA(L({"N"}), L({"Code"}), L({L({1, 2})})); }, 2 + 6 + 3},
        {"GENERA with rows without cells", [](TEXCEL& o) { o.GENERA(Value(), Value(), L({L({})})); }, -1},
        {"NEW", [](TEXCEL& o) { o.NEW(); }, -1},
        {"FUENTE", [](TEXCEL& o) { o.FUENTE(L({1, 1, 1, 1})); }, -1},
        {"FUNCION", [](TEXCEL& o) { o.FUNCION("SUMA", L({1}), 10); }, -1},
        {"AUTOFIT", [](TEXCEL& o) { o.AUTOFIT(L({true})); }, -1},
        {"SAVEAS", [](TEXCEL& o) { o.SAVEAS("a.htm"); }, -1},
        {"END", [](TEXCEL& o) { o.SAVEAS("a.htm").END(); }, -1},
    };
    // One message is posted before each call; it is dispatched only if the method runs a pump.
    for (const auto& c : cases) {
        auto o = started();
        // The dispatch count is taken before the post, so each case compares against its own
        // start.
        int before = probe.dispatched();
        probe.post();
        c.call(*o);
        if (c.dispatchedAfter < 0) {
            EXPECT_EQ(probe.dispatched(), before) << c.why;
            // A method without a pump point leaves the message in the queue; it is drained so it
            // cannot be dispatched in the next case.
            EXPECT_TRUE(probe.pending()) << c.why;
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        } else {
            // Worked case: GENERA with one code and one header pumps after 2 format calls, 6
            // header calls and the 3-call header paste, that is at 11, before the first data cell.
            EXPECT_EQ(probe.dispatched(), before + 1) << c.why;
            EXPECT_EQ(sentWhenDispatched, static_cast<std::size_t>(c.dispatchedAfter)) << c.why;
        }
    }
}

// The probe reads both release flags at the pump; rangeGone starts true so a pump that never ran
// would fail the check.
TEST_F(Conversation, SombraReleasesTheInteriorBeforeItsPumpAndTheRangeAfter) {
    bool interiorGone = false, rangeGone = true;
    export_tests::PumpProbe probe([&] {
        interiorGone = log.object("interior").destroyed;
        rangeGone = log.object("range").destroyed;
    });
    auto o = started();
    probe.post();
    o->SOMBRA(L({1, 1, 1, 1}));
    // The interior is already released at SOMBRA's pump while the range is still held, and the
    // range is released after it.
    EXPECT_TRUE(interiorGone);
    EXPECT_FALSE(rangeGone);
    EXPECT_TRUE(log.object("range").destroyed);
}

// ---- the export action

TEST_F(Conversation, TheExportActionsWholeConversation) {
    // The whole export runs on an object destroyed at the end of the block, so the release of
    // every handle can be checked afterwards.
    const int n = 500;
    Value rows = app::generateRows(n);
    {
        TEXCEL o;
        app::exportSequence(o, rows);
    }
    // NEW names the sheet "New"; SOMBRA shades A1, FUENTE sets A1:B1 to ARIAL 10 not bold, and
    // DRAWCONTORNO draws all six borders because A1:B501 spans rows and columns.
    Calls expected = newCalls(bstr("New")) + formatCalls(1, "#######0") + formatCalls(2, "#######0") +
                     headerCalls(1, "A1", false) + headerCalls(2, "B1", false) + pasteCalls(1) +
                     pasteCalls(2) + rangeCall("A1:A1") +
                     Calls{"range.INTERIOR method", "interior.COLORINDEX put(I4:15)",
                           "interior.PATTERN put(I4:1)"} +
                     rangeCall("A1:B1") +
                     Calls{"range.FONT method", "font.NAME put(" + bstr("ARIAL") + ")",
                           "font.SIZE put(I4:10)", "font.BOLD put(BOOL:0)"} +
                     rangeCall("A1:B501");
    for (int b : {7, 8, 9, 10, 11, 12}) expected = expected + borderCalls(b, 2);
    // Sums in row 505 over rows 2 to 502, columns 2 and 3 fitted, then a save as demo.htm with
    // format 44 and a visible application that is not told to quit.
    expected = expected + formulaCalls(505, "I4:1", "=SUMA(A2:A502)") +
               formulaCalls(505, "I4:2", "=SUMA(B2:B502)") + autofitCalls(2) + autofitCalls(3) +
               endCalls(bstr("c:\\temp\\demo.htm") + ",I4:44,BOOL:0,BOOL:0", true, false);
    EXPECT_THAT(sent(), ElementsAreArray(expected));
    ASSERT_EQ(pastes.size(), 2u);
    EXPECT_EQ(pastes[0], "Code\tNumber\t\0"s);
    // One LF per generated row shows the data paste held all 500 rows.
    EXPECT_EQ(std::count(pastes[1].begin(), pastes[1].end(), '\n'), n);
    // Released with the object; the application was not told to quit.
    EXPECT_EQ(log.liveObjects(), 0u);
}

// A second export started from a pump point inside GENERA runs to its end there, and the first
// goes on as if it had not happened: same calls, its own texts pasted.
TEST_F(Conversation, AnExportNestedInGeneraChangesNothingOfTheOuterOne) {
    // The outer export is first run alone to record the calls and pastes the nested run must
    // reproduce.
    Value outerRows = app::generateRows(20), innerRows = app::generateRows(7);
    {
        TEXCEL alone;
        app::exportSequence(alone, outerRows);
    }
    Calls aloneCalls = sent();
    std::vector<std::string> alonePastes = pastes;
    log.clear();
    pastes.clear();

    bool nestedFailed = false;
    int nested = 0;
    std::size_t nestedFrom = 0, nestedTo = 0;
    export_tests::PumpProbe probe([&] {
        // Only the first dispatch starts the inner export; a second one would return at once.
        if (nested++) return;
        // Call counts before and after the inner run mark its calls in the log, so they can be cut
        // out below.
        nestedFrom = log.conversation().size();
        try {
            TEXCEL inner;
            app::exportSequence(inner, innerRows);
        } catch (...) {
            nestedFailed = true;  // never let an exception cross the window procedure
        }
        nestedTo = log.conversation().size();
    });
    {
        TEXCEL outer;
        probe.post();  // nothing before GENERA's first data cell dispatches it
        app::exportSequence(outer, outerRows);
    }
    // The pump ran exactly once and the inner export finished without an exception.
    ASSERT_EQ(nested, 1);
    ASSERT_FALSE(nestedFailed);
    // After NEW (7 calls), the formats (4), the headers (12) and the header paste (3).
    EXPECT_EQ(nestedFrom, 26u);
    Calls all = sent();
    // Removing the inner slice from the log must leave exactly the calls of the outer run alone.
    Calls outerCalls(all.begin(), all.begin() + nestedFrom);
    outerCalls.insert(outerCalls.end(), all.begin() + nestedTo, all.end());
    EXPECT_EQ(outerCalls, aloneCalls);
    // Two pastes each: the outer header, the inner header and data, then the outer data.
    ASSERT_EQ(pastes.size(), 4u);
    EXPECT_EQ(pastes[0], alonePastes[0]);  // outer header
    EXPECT_EQ(pastes[1], alonePastes[0]);  // inner header
    EXPECT_EQ(std::count(pastes[2].begin(), pastes[2].end(), '\n'), 7);  // inner data
    // The outer data paste carries the outer's whole text, not the inner's text that the inner
    // export left on the clipboard.
    EXPECT_EQ(pastes[3], alonePastes[1]);  // outer data, whole
}

}  // namespace
