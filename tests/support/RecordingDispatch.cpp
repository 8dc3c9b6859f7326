/*
 * Records the lookups, calls and creations made against fake IDispatch objects into a RecordingLog
 * and renders each one as a line of text that tests can compare. A FakeDispatch registers an
 * ObjectRecord in the log when it is built. Its members are configured through FakeMember's
 * chained setters. GetIDsOfNames hands out DISPIDs equal to a member's position plus one, and
 * Invoke maps them back, records the arguments, checks the flags and named arguments, and builds a
 * result from the member's configuration. While a FakeServer lives it replaces the automation
 * creator, recording each creation, and it restores the previous creator when destroyed.
 */
#include "RecordingDispatch.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace testing_support {

namespace {

std::string hex(unsigned long v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%lX", v);
    return buf;
}

// std::to_chars without a precision gives the shortest text that reads back to the same double, so
// 0.1 prints as "0.1" rather than with seventeen digits.
std::string shortest(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Member names match regardless of case, so "Visible" and "visible" reach the same FakeMember.
bool sameName(const std::string& a, const std::string& b) { return lowered(a) == lowered(b); }

// Joins the names of the set flags with '|', e.g. DISPATCH_METHOD|DISPATCH_PROPERTYGET gives
// "method|get". Flags with none of the four bits show as hex, e.g. "flags=0x0".
std::string accessText(WORD flags) {
    static const std::pair<WORD, const char*> names[] = {
        {DISPATCH_METHOD, "method"},
        {DISPATCH_PROPERTYGET, "get"},
        {DISPATCH_PROPERTYPUT, "put"},
        {DISPATCH_PROPERTYPUTREF, "putref"},
    };
    std::string s;
    for (auto [flag, name] : names) {
        if (flags & flag) s += (s.empty() ? "" : "|") + std::string(name);
    }
    return s.empty() ? "flags=" + hex(flags) : s;
}

// Declared ahead because arrayText and recordArg call each other for arrays of variants.
RecordedArg recordArg(const RecordingLog& log, const VARIANT& v);

// Only one-dimensional arrays of VARIANT are spelled out element by element, and other arrays give
// just the element type and dimension count. The bounds start as lo=0, hi=-1, so if the bound
// queries fail the loop is skipped and the text is "ARRAY()".
std::string arrayText(const RecordingLog& log, SAFEARRAY* sa, VARTYPE vt) {
    if (!sa) return "ARRAY(null)";
    if ((vt & VT_TYPEMASK) != VT_VARIANT || SafeArrayGetDim(sa) != 1) {
        return "ARRAY<VT" + std::to_string(vt & VT_TYPEMASK) + ">(dims=" +
               std::to_string(SafeArrayGetDim(sa)) + ")";
    }
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(sa, 1, &lo);
    SafeArrayGetUBound(sa, 1, &hi);
    std::string s = "ARRAY(";
    for (LONG i = lo; i <= hi; ++i) {
        // Each element is copied out of the array, formatted and then cleared, so the array itself
        // is left untouched.
        VARIANT e;
        VariantInit(&e);
        SafeArrayGetElement(sa, &i, &e);
        s += (i == lo ? "" : ",") + recordArg(log, e).text;
        VariantClear(&e);
    }
    return s + ")";
}

// The text is a type tag plus the value, and numeric kinds also keep the value in number. Only
// array types are followed through VT_BYREF. Any other by-reference type falls to the default,
// e.g. VT_BYREF|VT_I4 prints as "VT16387".
RecordedArg recordArg(const RecordingLog& log, const VARIANT& v) {
    RecordedArg a;
    a.type = v.vt;
    if (v.vt & VT_ARRAY) {
        a.text = arrayText(log, (v.vt & VT_BYREF) ? *v.pparray : v.parray, v.vt);
        return a;
    }
    switch (v.vt) {
    case VT_EMPTY: a.text = "EMPTY"; break;
    case VT_NULL: a.text = "NULL"; break;
    case VT_I4: a.number = v.lVal; a.text = "I4:" + std::to_string(v.lVal); break;
    case VT_R8: a.number = v.dblVal; a.text = "R8:" + shortest(v.dblVal); break;
    case VT_BOOL: a.number = v.boolVal; a.text = "BOOL:" + std::to_string(v.boolVal); break;
    case VT_DATE: a.number = v.date; a.text = "DATE:" + shortest(v.date); break;
    case VT_ERROR: a.text = "ERROR:" + hex(static_cast<unsigned long>(v.scode)); break;
    case VT_BSTR:
        // A null BSTR is treated as empty and prints as BSTR:"".
        if (v.bstrVal) a.wide.assign(v.bstrVal, SysStringLen(v.bstrVal));
        a.text = "BSTR:\"" + utf8(a.wide) + "\"";
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // Interface pointers print the fake's name while it is live in this log, "?" for a pointer
        // the log does not know and "null" for none.
        IUnknown* p = v.vt == VT_DISPATCH ? v.pdispVal : v.punkVal;
        const std::string* name = p ? log.nameOf(p) : nullptr;
        a.text = std::string(v.vt == VT_DISPATCH ? "DISPATCH:" : "UNKNOWN:") +
                 (p ? (name ? *name : "?") : "null");
        break;
    }
    default: a.text = "VT" + std::to_string(v.vt); break;
    }
    return a;
}

// Does nothing without an EXCEPINFO. Otherwise it zeroes every field first, so no stale pointers
// remain, and the caller then owns the two allocated strings.
void fillException(EXCEPINFO* excep, const std::wstring& description) {
    if (!excep) return;
    *excep = EXCEPINFO{};
    excep->bstrSource = SysAllocString(L"RecordingDispatch");
    excep->bstrDescription = SysAllocString(description.c_str());
    excep->scode = DISP_E_EXCEPTION;
}

}  // namespace

std::string utf8(const std::wstring& w) {
    // Returns early because a zero-length input would make the measuring call return 0 instead of
    // a size.
    if (w.empty()) return {};
    // The first call only measures the UTF-8 length and the second writes into a string of exactly
    // that size.
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

std::string RecordedCall::text() const {
    if (kind == Kind::Create) {
        // Creations read as create "ProgId" -> objectName, or -> the failing HRESULT in hex.
        return "create \"" + member + "\"" + (FAILED(result) ? " -> " + hex(result) : " -> " + object);
    }
    std::string s = object + "." + member + " ";
    if (kind == Kind::Lookup) {
        s += "lookup lcid=" + hex(lcid);
    } else {
        s += accessText(flags);
        if (!args.empty()) {
            s += "(";
            for (std::size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + args[i].text;
            s += ")";
        }
        // The locale is shown only when it differs from LOCALE_SYSTEM_DEFAULT, so ordinary calls
        // stay short.
        if (lcid != LOCALE_SYSTEM_DEFAULT) s += " lcid=" + hex(lcid);
        bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
        // A put normally carries exactly one named argument, DISPID_PROPERTYPUT, and other calls
        // carry none. The named list is printed only when a call departs from that.
        bool usualNamed = put ? named == std::vector<DISPID>{DISPID_PROPERTYPUT} : named.empty();
        if (!usualNamed) {
            s += " named=[";
            for (std::size_t i = 0; i < named.size(); ++i) s += (i ? "," : "") + std::to_string(named[i]);
            s += "]";
        }
        if (nullParams) s += " null-params";
    }
    if (FAILED(result)) s += " -> " + hex(static_cast<unsigned long>(result));
    return s;
}

std::vector<std::string> RecordingLog::texts() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.text());
    return out;
}

std::vector<std::string> RecordingLog::invokes() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        if (c.kind == RecordedCall::Kind::Invoke) out.push_back(c.text());
    }
    return out;
}

// Drops lookups and failed calls, leaving only the calls that succeeded, creations included.
std::vector<std::string> RecordingLog::conversation() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        if (c.kind != RecordedCall::Kind::Lookup && SUCCEEDED(c.result)) out.push_back(c.text());
    }
    return out;
}

const ObjectRecord& RecordingLog::object(const std::string& name) const {
    // Searches newest first, so when several fakes share a name the most recently created one is
    // returned. A name no fake ever had throws logic_error.
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
        if ((*it)->name == name) return **it;
    }
    throw std::logic_error("no fake named " + name);
}

std::size_t RecordingLog::liveObjects() const { return live_.size(); }

// Only live fakes are found, so a pointer to a destroyed fake gives null.
const std::string* RecordingLog::nameOf(IUnknown* p) const {
    auto it = live_.find(p);
    return it == live_.end() ? nullptr : &it->second->name;
}

// ---- FakeMember

FakeMember::~FakeMember() {
    // Releases the one shared child created by returnsSame.
    if (same_) same_->Release();
}

FakeMember& FakeMember::accepts(unsigned access) {
    accepts_ = access;
    return *this;
}

FakeMember& FakeMember::fails(HRESULT hr, std::wstring description) {
    failure_ = hr;
    failureText_ = std::move(description);
    return *this;
}

FakeMember& FakeMember::returnsVariant(const VARIANT& v) {
    // The copy lives in a shared holder whose deleter clears it, so copies of the member share one
    // stored value that is freed once.
    auto held = std::shared_ptr<VARIANT>(new VARIANT, [](VARIANT* p) {
        VariantClear(p);
        delete p;
    });
    VariantInit(held.get());
    // const_cast only because VariantCopy takes a non-const source.
    if (FAILED(VariantCopy(held.get(), const_cast<VARIANT*>(&v)))) throw std::logic_error("VariantCopy failed");
    value_ = std::move(held);
    return *this;
}

FakeMember& FakeMember::returnsI4(long v) {
    VARIANT x;
    x.vt = VT_I4;
    x.lVal = v;
    return returnsVariant(x);
}

FakeMember& FakeMember::returnsR8(double v) {
    VARIANT x;
    x.vt = VT_R8;
    x.dblVal = v;
    return returnsVariant(x);
}

FakeMember& FakeMember::returnsBool(bool v) {
    VARIANT x;
    x.vt = VT_BOOL;
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return returnsVariant(x);
}

FakeMember& FakeMember::returnsText(const std::wstring& v) {
    VARIANT x;
    x.vt = VT_BSTR;
    x.bstrVal = SysAllocStringLen(v.data(), static_cast<UINT>(v.size()));
    // returnsVariant keeps its own copy, so the temporary BSTR is freed right after.
    returnsVariant(x);
    VariantClear(&x);
    return *this;
}

FakeMember& FakeMember::answers(Answer answer) {
    answer_ = std::move(answer);
    return *this;
}

FakeMember& FakeMember::returnsNew(std::string childName, std::function<void(FakeDispatch&)> setup) {
    // Switching to a new child per call drops any shared child set earlier, because answer tries
    // same_ before newName_.
    if (same_) same_->Release();
    same_ = nullptr;
    newName_ = std::move(childName);
    newSetup_ = std::move(setup);
    return *this;
}

// ---- FakeDispatch

FakeDispatch* FakeDispatch::create(RecordingLog& log, std::string name) {
    return new FakeDispatch(log, std::move(name));
}

FakeDispatch::FakeDispatch(RecordingLog& log, std::string name) : log_(&log) {
    // The record is owned by the log's records_ list, so counts and the destroyed flag stay
    // readable after the object is deleted.
    log.records_.push_back(std::make_unique<ObjectRecord>());
    record_ = log.records_.back().get();
    record_->name = std::move(name);
    log.live_[static_cast<IUnknown*>(this)] = record_;
}

FakeDispatch::~FakeDispatch() {
    // Marks the record destroyed, removes the pointer from the live map so nameOf stops finding
    // it, and appends the name to destroyedInOrder.
    record_->destroyed = true;
    log_->live_.erase(static_cast<IUnknown*>(this));
    log_->destroyedInOrder.push_back(record_->name);
}

// Builds a single child that every successful call of this member hands out. It returns the child
// so the test can configure it.
FakeDispatch& FakeMember::returnsSame(std::string childName) {
    if (same_) same_->Release();
    newName_.clear();
    same_ = FakeDispatch::create(owner_->log(), std::move(childName));
    return *same_;
}

// Finds or adds a member. A member's position in members_ fixes its DISPID for the life of the
// object.
FakeMember& FakeDispatch::member(const std::string& name) {
    for (auto& m : members_) {
        if (sameName(m->name_, name)) return *m;
    }
    members_.push_back(std::make_unique<FakeMember>());
    members_.back()->name_ = name;
    members_.back()->owner_ = this;
    return *members_.back();
}

FakeMember& FakeDispatch::defaultValue() {
    if (!default_) {
        default_ = std::make_unique<FakeMember>();
        default_->name_ = "<value>";
        default_->owner_ = this;
    }
    return *default_;
}

FakeDispatch& FakeDispatch::answerAnyName() {
    anyName_ = true;
    return *this;
}

// Answers only IUnknown and IDispatch, and adds a reference for each successful query.
HRESULT FakeDispatch::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeDispatch::AddRef() { return static_cast<ULONG>(++record_->refs); }

ULONG FakeDispatch::Release() {
    // Releases are counted apart from the reference count, and the object deletes itself when the
    // count reaches zero.
    ++record_->releases;
    long left = --record_->refs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT FakeDispatch::GetTypeInfoCount(UINT* count) {
    if (count) *count = 0;
    return S_OK;
}

HRESULT FakeDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

// Writes one Lookup record per name. A DISPID is the member's index plus one, so it never equals
// DISPID_VALUE (0) or DISPID_UNKNOWN (-1). An unknown name gets DISPID_UNKNOWN and makes the whole
// call return DISP_E_UNKNOWNNAME, but the names after it are still resolved.
HRESULT FakeDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        RecordedCall call;
        call.kind = RecordedCall::Kind::Lookup;
        call.object = name();
        call.member = utf8(names[i] ? names[i] : L"");
        call.lcid = lcid;
        ids[i] = DISPID_UNKNOWN;
        FakeMember* found = nullptr;
        for (std::size_t k = 0; k < members_.size(); ++k) {
            if (sameName(members_[k]->name_, call.member)) found = members_[k].get();
        }
        // With answerAnyName, an unknown name creates a member that returns a new child named in
        // lower case and answering any name itself. Looking up "Workbooks" on app, for example,
        // yields children named "workbooks".
        if (!found && anyName_) {
            FakeMember& m = member(call.member);
            m.returnsNew(lowered(call.member), [](FakeDispatch& child) { child.answerAnyName(); });
            found = &m;
        }
        if (found) {
            auto index = std::find_if(members_.begin(), members_.end(),
                                      [&](const auto& m) { return m.get() == found; }) -
                         members_.begin();
            ids[i] = static_cast<DISPID>(index + 1);
            // Keeps the caller's spelling of the name, which Invoke then records instead of the
            // configured name.
            found->sentName_ = call.member;
            call.dispid = ids[i];
        } else {
            call.result = DISP_E_UNKNOWNNAME;
            hr = DISP_E_UNKNOWNNAME;
        }
        log_->calls.push_back(std::move(call));
    }
    return hr;
}

// Always records the call, even when it fails. The checks run in order: null params, unknown
// DISPID, wrong named arguments for the access kind, then the member's own answer.
HRESULT FakeDispatch::Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
    (void)argErr;
    RecordedCall call;
    call.kind = RecordedCall::Kind::Invoke;
    call.object = name();
    call.dispid = id;
    call.lcid = lcid;
    call.flags = flags;
    FakeMember* m = nullptr;
    if (id == DISPID_VALUE) {
        m = default_.get();
        call.member = "<value>";
    } else if (id >= 1 && static_cast<std::size_t>(id) <= members_.size()) {
        m = members_[static_cast<std::size_t>(id) - 1].get();
        call.member = m->sentName_.empty() ? m->name_ : m->sentName_;
    } else {
        call.member = "#" + std::to_string(id);
    }
    if (!params) {
        call.nullParams = true;
    } else {
        call.named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
        // rgvarg holds the arguments last to first, so reading it backwards records them in call
        // order. A call f(1,2) arrives as rgvarg[0]=2, rgvarg[1]=1.
        for (UINT i = params->cArgs; i-- > 0;) call.args.push_back(recordArg(*log_, params->rgvarg[i]));
    }
    // Clearing the result first means the caller gets VT_EMPTY whenever the call fails.
    if (result) VariantInit(result);

    HRESULT hr;
    bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    if (!params) {
        hr = E_POINTER;
    } else if (!m) {
        hr = DISP_E_MEMBERNOTFOUND;
    } else if (put && call.named != std::vector<DISPID>{DISPID_PROPERTYPUT}) {
        hr = DISP_E_PARAMNOTFOUND;
    } else if (!put && !call.named.empty()) {
        hr = DISP_E_NONAMEDARGS;
    } else {
        // Puts get no result pointer, so they never return a value.
        hr = answer(*m, call, put ? nullptr : result, excep);
    }
    call.result = hr;
    log_->calls.push_back(std::move(call));
    return hr;
}

// Chooses the answer in this order: configured failure, access mask, custom answer, shared child,
// new child, stored value. A call that matches nothing returns S_OK with the result left empty.
HRESULT FakeDispatch::answer(FakeMember& m, RecordedCall& call, VARIANT* result, EXCEPINFO* excep) {
    if (m.failure_) {
        if (*m.failure_ == DISP_E_EXCEPTION) fillException(excep, m.failureText_);
        return *m.failure_;
    }
    if (!(call.flags & m.accepts_)) return DISP_E_MEMBERNOTFOUND;
    if (m.answer_) {
        VARIANT ignored;
        VariantInit(&ignored);
        // Puts pass no result, so the custom answer writes into a scratch variant that is cleared
        // afterwards.
        HRESULT hr = m.answer_(call, result ? result : &ignored);
        VariantClear(&ignored);
        return hr;
    }
    if (!result) return S_OK;
    if (FakeDispatch* child = m.same_) {
        // The shared child gains a reference for each hand-out, which the caller's Release
        // balances. A new child is handed over without an extra AddRef.
        child->AddRef();
        result->vt = VT_DISPATCH;
        result->pdispVal = child;
    } else if (!m.newName_.empty()) {
        FakeDispatch* child = create(*log_, m.newName_);
        if (m.newSetup_) m.newSetup_(*child);
        result->vt = VT_DISPATCH;
        result->pdispVal = child;
    } else if (m.value_) {
        return VariantCopy(result, m.value_.get());
    }
    return S_OK;
}

// ---- FakeServer

FakeServer::FakeServer(RecordingLog& log, Maker make) : log_(log), make_(std::move(make)) {
    // Saves the creator it replaces so the destructor can put it back. A set failure_ is recorded
    // and returned with *out left null. Without a maker, each creation gives a fresh "app" that
    // answers any name.
    previous_ = automation::setCreator([this](const std::string& progId, IDispatch** out) -> long {
        RecordedCall call;
        call.kind = RecordedCall::Kind::Create;
        call.member = progId;
        *out = nullptr;
        if (failure_) {
            call.result = *failure_;
        } else {
            FakeDispatch* app = make_ ? make_(log_) : &FakeDispatch::create(log_, "app")->answerAnyName();
            call.object = app->name();
            *out = app;
        }
        log_.calls.push_back(std::move(call));
        return failure_ ? *failure_ : S_OK;
    });
}

FakeServer::~FakeServer() { automation::setCreator(std::move(previous_)); }

}  // namespace testing_support
