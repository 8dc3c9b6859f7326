#pragma once
// An in-process IDispatch fake that records every GetIDsOfNames and Invoke it receives, for tests
// that check the exact automation conversation of the code under test.
//
// Use:
//
//     RecordingLog log;                                  // declare first: it outlives every fake
//     FakeDispatch* app = FakeDispatch::create(log, "app");
//     app->member("VISIBLE");                            // exists; method, get and put succeed
//     app->member("QUIT").accepts(Method);               // only a method call succeeds
//     FakeDispatch& sheet = app->member("ACTIVESHEET").returnsSame("sheet");
//     sheet.member("RANGE").returnsNew("range", [](FakeDispatch& r) { r.member("SELECT"); });
//     sheet.member("NAME").fails(DISP_E_EXCEPTION, L"refused");
//     auto excel = std::make_shared<AutomationObject>(app, "Excel.Application");  // takes app's reference
//     ... drive the code under test ...
//     EXPECT_THAT(log.conversation(), ElementsAre(
//         "app.ACTIVESHEET method",
//         "sheet.NAME put(BSTR:\"New\")",
//         "sheet.RANGE method(BSTR:\"A1:B2\")",
//         "range.SELECT method"));
//
// A fake that should answer whatever it is asked (the code under test talks to a whole object
// model, and the test only cares about the conversation) is made with answerAnyName(): every
// name exists, every access succeeds, and every method call or property get hands back a new
// such object named after the member in small letters ("app.WORKBOOKS" gives "workbooks").
//
// To hand a fake to code that creates its server by ProgID, install a FakeServer (below): while
// it lives, automation::AutomationObject::create gets its objects from it.
//
// The texts of the log, one per call (RecordedCall::text):
//     <object>.<MEMBER> <access>[(<arg>,<arg>...)][ lcid=0x..][ named=[..]][ null-params][ -> 0x........]
//     <object>.<NAME> lookup lcid=0x..[ -> 0x........]
//     create "<ProgID>" -> <object>
// <MEMBER> is the name as the caller sent it at its last lookup of that DISPID ("<value>" for
// DISPID 0). <access> is method, get, put or putref (joined by "|" when several flags were
// given). Arguments stand in positional order, first argument first (rgvarg reversed, so a put's
// value comes last): I4:42, R8:1.5, BOOL:-1, BSTR:"text" (the characters in UTF-8), DATE:45000,
// EMPTY, NULL, DISPATCH:<fake's name> (or null, or ? for a foreign object), ERROR:0x........,
// ARRAY(<element>,...) for a one-dimensional array of VARIANT, VT<n> for any other type. The
// suffixes appear only when they differ from the usual: lcid when an Invoke is not given 0x800,
// named when a put's named arguments are not exactly DISPID_PROPERTYPUT or another access has
// any, the HRESULT when the fake answered with a failure. A lookup always shows its lcid.
//
// Strictness, so that client faults show up as failures rather than passing quietly: an unknown
// name gives DISP_E_UNKNOWNNAME, an access the member does not accept DISP_E_MEMBERNOTFOUND, a put
// without the named argument DISPID_PROPERTYPUT DISP_E_PARAMNOTFOUND, named arguments on another
// access DISP_E_NONAMEDARGS, a null DISPPARAMS E_POINTER (Wine's proxy would crash on it).
//
// Not thread-safe; one test thread.

#include "automation/Automation.h"

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

enum Access : unsigned {
    Method = DISPATCH_METHOD,
    Get = DISPATCH_PROPERTYGET,
    Put = DISPATCH_PROPERTYPUT,
    PutRef = DISPATCH_PROPERTYPUTREF,
    AnyAccess = DISPATCH_METHOD | DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT,
};

struct RecordedArg {
    VARTYPE type = VT_EMPTY;
    std::string text;    // as in the log texts: "I4:42", "BSTR:\"x\"", ...
    std::wstring wide;   // a BSTR's characters exactly as they arrived; empty for other types
    double number = 0;   // the value of a numeric, BOOL or DATE argument
};

struct RecordedCall {
    enum class Kind { Lookup, Invoke, Create };
    Kind kind = Kind::Invoke;
    std::string object;               // the fake's name
    std::string member;               // see the header comment; the ProgID for a Create
    DISPID dispid = DISPID_UNKNOWN;   // Lookup: the DISPID handed out
    LCID lcid = 0;
    WORD flags = 0;
    bool nullParams = false;
    std::vector<DISPID> named;
    std::vector<RecordedArg> args;    // first argument first
    HRESULT result = S_OK;

    std::string text() const;
};

// What the log knows of each fake it has seen made.
struct ObjectRecord {
    std::string name;
    long refs = 1;             // references held right now
    unsigned long releases = 0;
    bool destroyed = false;
};

class FakeDispatch;

class RecordingLog {
public:
    RecordingLog() = default;
    RecordingLog(const RecordingLog&) = delete;
    RecordingLog& operator=(const RecordingLog&) = delete;

    std::vector<RecordedCall> calls;
    std::vector<std::string> destroyedInOrder;   // names of fakes, as their last reference went

    std::vector<std::string> texts() const;          // every call
    std::vector<std::string> invokes() const;        // every Invoke, failed ones too
    std::vector<std::string> conversation() const;   // the creations and the Invokes that succeeded
    void clear() { calls.clear(); destroyedInOrder.clear(); }

    // The record of the fake made last under this name; fails the test (throws) for an unknown one.
    const ObjectRecord& object(const std::string& name) const;
    std::size_t liveObjects() const;

    // The name of a live fake, or null when `p` is not one.
    const std::string* nameOf(IUnknown* p) const;

private:
    friend class FakeDispatch;
    std::vector<std::unique_ptr<ObjectRecord>> records_;
    std::map<IUnknown*, ObjectRecord*> live_;
};

class FakeMember {
public:
    using Answer = std::function<HRESULT(const RecordedCall& call, VARIANT* result)>;

    // Which accesses succeed (Method, Get, Put, combined with |); the others give
    // DISP_E_MEMBERNOTFOUND. By default all three.
    FakeMember& accepts(unsigned access);
    // Every access fails with hr; for DISP_E_EXCEPTION the EXCEPINFO carries the description.
    FakeMember& fails(HRESULT hr, std::wstring description = L"");

    // What a successful method call or get hands back (a put gives nothing). By default VT_EMPTY.
    FakeMember& returnsI4(long v);
    FakeMember& returnsR8(double v);
    FakeMember& returnsBool(bool v);
    FakeMember& returnsText(const std::wstring& v);
    FakeMember& returnsVariant(const VARIANT& v);   // copied
    // The same child at every read; the member holds a reference to it. Returned for setting up.
    FakeDispatch& returnsSame(std::string childName);
    // A new child at every read, set up by `setup`.
    FakeMember& returnsNew(std::string childName, std::function<void(FakeDispatch&)> setup = {});
    // Full control: called for every access that passed the checks above.
    FakeMember& answers(Answer answer);

    FakeMember() = default;
    FakeMember(const FakeMember&) = delete;
    FakeMember& operator=(const FakeMember&) = delete;
    ~FakeMember();

private:
    friend class FakeDispatch;
    FakeDispatch* owner_ = nullptr;
    std::string name_;
    std::string sentName_;
    unsigned accepts_ = AnyAccess;
    std::optional<HRESULT> failure_;
    std::wstring failureText_;
    std::shared_ptr<VARIANT> value_;        // cleared by its deleter
    FakeDispatch* same_ = nullptr;          // one reference, held by this member
    std::string newName_;
    std::function<void(FakeDispatch&)> newSetup_;
    Answer answer_;
};

class FakeDispatch final : public IDispatch {
public:
    // A new fake holding one reference, which the caller owns: hand it to the code under test
    // (AutomationObject takes it over) or Release it.
    static FakeDispatch* create(RecordingLog& log, std::string name);

    // Adds the member (DISPIDs from 1, in order of adding) or returns the one of that name,
    // matched without regard to case.
    FakeMember& member(const std::string& name);
    // The default value, DISPID 0 (read without a lookup).
    FakeMember& defaultValue();
    // Every name exists: see the header comment.
    FakeDispatch& answerAnyName();

    const std::string& name() const { return record_->name; }
    RecordingLog& log() const { return *log_; }

    // IUnknown, IDispatch
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excep, UINT* argErr) override;

private:
    FakeDispatch(RecordingLog& log, std::string name);
    ~FakeDispatch();
    HRESULT answer(FakeMember& m, RecordedCall& call, VARIANT* result, EXCEPINFO* excep);

    RecordingLog* log_;
    ObjectRecord* record_;
    std::vector<std::unique_ptr<FakeMember>> members_;   // index i has DISPID i + 1
    std::unique_ptr<FakeMember> default_;
    bool anyName_ = false;
};

// Stands in for the server registered under a ProgID while it lives: AutomationObject::create
// gets a new fake from make() at each call (or fails with the HRESULT given to failWith), and
// the log records a Create. Installed for the current thread; puts the previous creator back.
class FakeServer {
public:
    using Maker = std::function<FakeDispatch*(RecordingLog& log)>;
    // By default each creation makes a fake named "app" that answers any name.
    explicit FakeServer(RecordingLog& log, Maker make = {});
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;
    ~FakeServer();

    void failWith(HRESULT hr) { failure_ = hr; }

private:
    RecordingLog& log_;
    Maker make_;
    std::optional<HRESULT> failure_;
    automation::Creator previous_;
};

// UTF-8 of a wide string, for comparing BSTRs in readable tests.
std::string utf8(const std::wstring& w);

}  // namespace testing_support
