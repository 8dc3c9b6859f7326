#include "automation/Automation.h"

#include "automation/CallBound.h"
#include "automation/Conversion.h"
#include "automation/Handles.h"
#include "base/RuntimeError.h"

#include <utility>

namespace automation {

namespace {

// The server reads texts in the locale it is given; the program lets it use the system's.
constexpr LCID kInvokeLocale = LOCALE_SYSTEM_DEFAULT;   // 0x0800
constexpr LCID kPutLookupLocale = LOCALE_SYSTEM_DEFAULT;
constexpr LCID kReadLookupLocale = LOCALE_NEUTRAL;      // 0

// How far a chain of default values is followed: an object whose default value is itself (or a
// cycle of them) would otherwise repeat the access for ever.
constexpr int kMaxDefaultDepth = 4;

// A member failure is reported the same whatever the server said.
constexpr int kMemberSubCode = 16389;

thread_local Creator tCreator;

[[noreturn]] void raiseAutomation(std::string subsystem, std::string operation, int subCode,
                                  std::string description) {
    base::raise({.subsystem = std::move(subsystem),
                 .genCode = base::ErrorCodes::Automation,
                 .subCode = subCode,
                 .description = std::move(description),
                 .operation = std::move(operation)});
}

std::string capitals(std::string name) {
    // The ANSI code page's own capitals, as the names are ANSI texts.
    if (!name.empty()) CharUpperBuffA(name.data(), static_cast<DWORD>(name.size()));
    return name;
}

bool lookUp(IDispatch* dispatch, const std::string& sent, LCID lcid, DISPID& id) {
    Bstr name = ansiToBstr(sent);
    if (!name) return false;
    LPOLESTR names[] = {name.get()};
    return SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, lcid, &id));
}

}  // namespace

// The converted arguments, last first as Invoke wants them. The Variants own the values; `view`
// is the bitwise copy that DISPPARAMS points at, which Invoke only reads.
struct AutomationObject::Arguments {
    std::vector<Variant> owned;
    std::vector<VARIANT> view;

    HRESULT invoke(IDispatch* dispatch, DISPID id, WORD flags, Variant* result) const {
        DISPID putName = DISPID_PROPERTYPUT;
        // Never a null DISPPARAMS, even without arguments: Wine's proxy crashes on one.
        DISPPARAMS params{};
        params.cArgs = static_cast<UINT>(view.size());
        params.rgvarg = view.empty() ? nullptr : const_cast<VARIANT*>(view.data());
        if (flags & DISPATCH_PROPERTYPUT) {
            params.cNamedArgs = 1;
            params.rgdispidNamedArgs = &putName;
        }
        ExcepInfo excep;
        UINT argErr = 0;
        return dispatch->Invoke(id, IID_NULL, kInvokeLocale, flags, &params,
                                result ? result->put() : nullptr, excep.put(), &argErr);
    }
};

AutomationObject::AutomationObject(IDispatch* dispatch, std::string name)
    : dispatch_(dispatch), name_(std::move(name)) {}

AutomationObject::~AutomationObject() = default;

Creator setCreator(Creator creator) { return std::exchange(tCreator, std::move(creator)); }

Handle AutomationObject::create(const std::string& progId) {
    ComPtr<IDispatch> dispatch;
    HRESULT hr;
    if (tCreator) {
        hr = tCreator(progId, dispatch.put());
    } else {
        CLSID clsid;
        Bstr wide = ansiToBstr(progId);
        hr = wide ? CLSIDFromProgID(wide.get(), &clsid) : E_OUTOFMEMORY;
        if (SUCCEEDED(hr)) {
            hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(dispatch.put()));
        }
    }
    if (FAILED(hr) || !dispatch) raiseAutomation(progId, "", -1, hresultName(FAILED(hr) ? hr : E_POINTER));
    return std::make_shared<AutomationObject>(dispatch.release(), progId);
}

void AutomationObject::put(const std::string& member, const base::Value& value) {
    std::string sent = capitals(member);
    Arguments args;
    args.owned.resize(1);
    if (!toVariant(value, args.owned[0])) raiseAutomation(name_, "_" + sent, -1, "DISP_E_TYPEMISMATCH");
    args.view.push_back(args.owned[0].get());
    access(sent, args, true, 0);
}

base::Value AutomationObject::call(const std::string& member, const std::vector<base::Value>& args) {
    std::string sent = capitals(member);
    Arguments converted;
    converted.owned.resize(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        Variant& slot = converted.owned[args.size() - 1 - i];
        if (!toVariant(args[i], slot)) raiseAutomation(name_, sent, -1, "DISP_E_TYPEMISMATCH");
    }
    for (const Variant& v : converted.owned) converted.view.push_back(v.get());
    return access(sent, converted, false, 0);
}

Handle AutomationObject::object(const std::string& member, const std::vector<base::Value>& args) {
    return call(member, args).objectAs<AutomationObject>();
}

base::Value AutomationObject::access(const std::string& sent, const Arguments& args, bool put, int depth) {
    IDispatch* d = dispatch_.get();
    std::string resultName = name_ + ":" + sent;
    const std::string operation = put ? "_" + sent : sent;
    // Every lookup and try of this access is one wait for the application, under the bound.
    PendingCall pending(name_, operation);
    if (d) {
        DISPID id = DISPID_UNKNOWN;
        // The value of a put goes as rgvarg[0] named DISPID_PROPERTYPUT; after a call's other
        // tries, the put takes its last argument as the value the same way.
        if (put && lookUp(d, sent, kPutLookupLocale, id) &&
            SUCCEEDED(args.invoke(d, id, DISPATCH_PROPERTYPUT, nullptr))) {
            return {};
        }
        if (lookUp(d, sent, kReadLookupLocale, id)) {
            Variant result;
            if (SUCCEEDED(args.invoke(d, id, DISPATCH_METHOD, &result)) ||
                SUCCEEDED(args.invoke(d, id, DISPATCH_PROPERTYGET, &result))) {
                return toValue(result, resultName);
            }
            if (!args.view.empty() && SUCCEEDED(args.invoke(d, id, DISPATCH_PROPERTYPUT, nullptr))) {
                return {};
            }
        }
        if (depth < kMaxDefaultDepth) {
            Arguments none;
            Variant value;
            if (SUCCEEDED(none.invoke(d, DISPID_VALUE, DISPATCH_PROPERTYGET, &value)) &&
                value.get().vt == VT_DISPATCH && value.get().pdispVal) {
                // The access as the caller wrote it, on the object that stands for this one:
                // it keeps this object's name, so its results and errors read the same.
                AutomationObject inner(value.get().pdispVal, name_);
                value.get().vt = VT_EMPTY;
                return inner.access(sent, args, put, depth + 1);
            }
        }
    }
    raiseAutomation(name_, operation, kMemberSubCode, "E_FAIL");
}

std::string hresultName(long hr) {
#define EXCELDEMO_HRESULT(name) {name, #name}
    static const struct {
        HRESULT hr;
        const char* name;
    } table[] = {
        EXCELDEMO_HRESULT(CO_E_CLASSSTRING),
        EXCELDEMO_HRESULT(REGDB_E_CLASSNOTREG),
        EXCELDEMO_HRESULT(REGDB_E_READREGDB),
        EXCELDEMO_HRESULT(CO_E_SERVER_EXEC_FAILURE),
        EXCELDEMO_HRESULT(CO_E_SERVER_STOPPING),
        EXCELDEMO_HRESULT(CO_E_APPNOTFOUND),
        EXCELDEMO_HRESULT(CO_E_DLLNOTFOUND),
        EXCELDEMO_HRESULT(CO_E_ERRORINDLL),
        EXCELDEMO_HRESULT(CO_E_NOTINITIALIZED),
        EXCELDEMO_HRESULT(CLASS_E_NOAGGREGATION),
        EXCELDEMO_HRESULT(CLASS_E_CLASSNOTAVAILABLE),
        // The server process is gone or not reachable (a stale class registration gives it
        // too); the Win32 code RPC_S_SERVER_UNAVAILABLE as an HRESULT.
        {static_cast<HRESULT>(0x800706BAL), "RPC_E_SERVER_UNAVAILABLE"},
        EXCELDEMO_HRESULT(RPC_E_DISCONNECTED),
        EXCELDEMO_HRESULT(RPC_E_SERVER_DIED),
        EXCELDEMO_HRESULT(RPC_E_SERVER_DIED_DNE),
        EXCELDEMO_HRESULT(RPC_E_SERVERFAULT),
        EXCELDEMO_HRESULT(RPC_E_CALL_REJECTED),
        EXCELDEMO_HRESULT(RPC_E_SERVERCALL_RETRYLATER),
        EXCELDEMO_HRESULT(RPC_E_CALL_CANCELED),
        EXCELDEMO_HRESULT(RPC_E_WRONG_THREAD),
        EXCELDEMO_HRESULT(RPC_E_CHANGED_MODE),
        EXCELDEMO_HRESULT(E_NOINTERFACE),
        EXCELDEMO_HRESULT(E_ACCESSDENIED),
        EXCELDEMO_HRESULT(E_OUTOFMEMORY),
        EXCELDEMO_HRESULT(E_INVALIDARG),
        EXCELDEMO_HRESULT(E_POINTER),
        EXCELDEMO_HRESULT(E_HANDLE),
        EXCELDEMO_HRESULT(E_ABORT),
        EXCELDEMO_HRESULT(E_FAIL),
        EXCELDEMO_HRESULT(E_NOTIMPL),
        EXCELDEMO_HRESULT(E_UNEXPECTED),
        EXCELDEMO_HRESULT(DISP_E_UNKNOWNINTERFACE),
        EXCELDEMO_HRESULT(DISP_E_MEMBERNOTFOUND),
        EXCELDEMO_HRESULT(DISP_E_PARAMNOTFOUND),
        EXCELDEMO_HRESULT(DISP_E_TYPEMISMATCH),
        EXCELDEMO_HRESULT(DISP_E_UNKNOWNNAME),
        EXCELDEMO_HRESULT(DISP_E_NONAMEDARGS),
        EXCELDEMO_HRESULT(DISP_E_BADVARTYPE),
        EXCELDEMO_HRESULT(DISP_E_EXCEPTION),
        EXCELDEMO_HRESULT(DISP_E_OVERFLOW),
        EXCELDEMO_HRESULT(DISP_E_BADINDEX),
        EXCELDEMO_HRESULT(DISP_E_UNKNOWNLCID),
        EXCELDEMO_HRESULT(DISP_E_ARRAYISLOCKED),
        EXCELDEMO_HRESULT(DISP_E_BADPARAMCOUNT),
        EXCELDEMO_HRESULT(DISP_E_PARAMNOTOPTIONAL),
        EXCELDEMO_HRESULT(DISP_E_BADCALLEE),
        EXCELDEMO_HRESULT(DISP_E_NOTACOLLECTION),
        EXCELDEMO_HRESULT(DISP_E_DIVBYZERO),
        EXCELDEMO_HRESULT(DISP_E_BUFFERTOOSMALL),
    };
#undef EXCELDEMO_HRESULT
    for (const auto& entry : table) {
        if (entry.hr == hr) return entry.name;
    }
    return "Unknown error";
}

}  // namespace automation
