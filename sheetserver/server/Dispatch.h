#pragma once
// IDispatch for the server's objects. Each class has one static table of members: the name
// (matched without regard to case), the DISPID (from 1; 0 is the default member) and its read
// and put handlers. A read answers both DISPATCH_METHOD and DISPATCH_PROPERTYGET, since
// clients try the method call first. Handlers throw Refusal, or let the model's refusal
// (sheet::Refused) or a save's (files::SaveError) go by; Invoke turns each into an HRESULT with
// EXCEPINFO, and no exception ever leaves it.

#include "files/SaveError.h"
#include "model/Locale.h"
#include "model/Refused.h"
#include "server/Com.h"
#include "server/Lifetime.h"

#include <oaidl.h>

#include <atomic>
#include <span>
#include <string>

namespace server {

// The error code the application reports with its own refusals.
constexpr HRESULT kApplicationError = HRESULT(0x800A03EC);

struct Refusal {
    HRESULT hr = DISP_E_EXCEPTION;
    std::string text;             // for a person; only with DISP_E_EXCEPTION
    UINT argIndex = UINT(-1);     // index into rgvarg, for DISP_E_TYPEMISMATCH
};
[[noreturn]] void refuse(std::string text);

// The reading of texts that a call's LCID asks for.
sheet::Locale localeOf(LCID lcid);

// One Invoke, decoded: positional arguments first first, the put value, the result.
class Call {
public:
    Call(const DISPPARAMS& params, LCID lcid, bool put, VARIANT* result);

    const sheet::Locale& locale() const { return locale_; }

    unsigned count() const { return count_; }
    // Given, and not a missing optional argument.
    bool has(unsigned i) const;
    const VARIANT& arg(unsigned i) const;  // dereferences VT_BYREF
    long integer(unsigned i) const { return coerce(i, VT_I4).lVal; }
    double number(unsigned i) const { return coerce(i, VT_R8).dblVal; }
    bool logical(unsigned i) const { return coerce(i, VT_BOOL).boolVal != VARIANT_FALSE; }
    std::string text(unsigned i) const;
    bool isText(unsigned i) const { return has(i) && arg(i).vt == VT_BSTR; }

    const VARIANT& value() const;
    long valueInteger() const { return coerceValue(VT_I4).lVal; }
    double valueNumber() const { return coerceValue(VT_R8).dblVal; }
    bool valueLogical() const { return coerceValue(VT_BOOL).boolVal != VARIANT_FALSE; }
    std::string valueText() const;

    void resultNull();
    void resultInteger(long v);
    void resultNumber(double v);
    void resultLogical(bool v);
    void resultText(std::string_view v);
    void resultError(SCODE code);
    void resultDispatch(IDispatch* d);  // takes over the caller's reference
    void resultVariant(VARIANT& v);     // takes over v's contents

private:
    VARIANT coerce(unsigned i, VARTYPE type) const;
    VARIANT coerceValue(VARTYPE type) const;
    VARIANT convert(const VARIANT& from, VARTYPE type, UINT index) const;

    const DISPPARAMS& params_;
    LCID lcid_;
    sheet::Locale locale_;
    unsigned count_;
    VARIANT* result_;
};

// What all the server's objects share: finding our own object behind an IDispatch that a client
// hands back, and the interface that says an object is ours.
extern const IID IID_ISheetServerObject;

class ObjectBase : public IDispatch {
public:
    virtual ~ObjectBase() = default;
    // A reference of the caller's own, unless the object's last one has gone already and its
    // deletion is on its way (a release from an RPC thread): such an object is never revived.
    virtual bool retain() = 0;
    // Our object behind `d` (null when it is someone else's), without a reference of its own.
    static ObjectBase* ours(IDispatch* d);
};

template <class T>
struct Member {
    const wchar_t* name;
    DISPID id;
    void (T::*read)(Call&);
    void (T::*put)(Call&);
    unsigned minArgs = 0;
    unsigned maxArgs = 0;
};

// The part of Invoke that does not depend on the class.
void fillException(EXCEPINFO* info, const std::string& text);
// A refusal in `text`: DISP_E_EXCEPTION with the text in `info`.
HRESULT refused(EXCEPINFO* info, const char* text);
// Arguments valid for a read or a put of a member with these counts; S_OK or the HRESULT.
HRESULT checkArguments(const DISPPARAMS& params, WORD flags, bool canRead, bool canPut,
                       unsigned minArgs, unsigned maxArgs);
bool namesEqual(const wchar_t* a, const wchar_t* b);

template <class T>
class Dispatch : public ObjectBase {
public:
    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ISheetServerObject) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // COM releases the references that clients drop from its own RPC threads, so the count
    // is atomic and the object is always destroyed on the server's main thread.
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs_); }
    bool retain() override {
        long r = refs_.load();
        while (r > 0)
            if (refs_.compare_exchange_weak(r, r + 1)) return true;
        return false;
    }
    STDMETHODIMP_(ULONG) Release() override {
        long left = --refs_;
        if (left == 0) static_cast<T*>(this)->life().destroy(this);
        return ULONG(left);
    }

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return DISP_E_BADINDEX;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids || count == 0) return E_INVALIDARG;
        HRESULT hr = S_OK;
        ids[0] = DISPID_UNKNOWN;
        for (const auto& m : T::members())
            if (namesEqual(m.name, names[0])) ids[0] = m.id;
        if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        // No member takes named arguments.
        for (UINT i = 1; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* excep, UINT* argErr) override {
        try {
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            const DISPPARAMS& p = params ? *params : none;
            const wchar_t* name = id == DISPID_VALUE ? T::defaultMember() : nullptr;
            const Member<T>* member = nullptr;
            for (const auto& m : T::members())
                if (m.id == id || (name && namesEqual(m.name, name))) member = &m;
            if (!member) return DISP_E_MEMBERNOTFOUND;
            HRESULT hr = checkArguments(p, flags, member->read != nullptr, member->put != nullptr,
                                        member->minArgs, member->maxArgs);
            if (FAILED(hr)) return hr;
            bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
            if (result) VariantInit(result);
            T* self = static_cast<T*>(this);
            self->beforeCall();
            Call call(p, lcid, put, result);
            (self->*(put ? member->put : member->read))(call);
            self->afterCall();
            return S_OK;
        } catch (const Refusal& r) {
            if (r.hr == DISP_E_EXCEPTION) fillException(excep, r.text);
            if (r.hr == DISP_E_TYPEMISMATCH && argErr) *argErr = r.argIndex;
            return r.hr;
        } catch (const sheet::Refused& r) {
            return refused(excep, r.what());
        } catch (const files::SaveError& r) {
            return refused(excep, r.what());
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception& e) {
            return refused(excep, e.what());  // unforeseen, and still said to the caller
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    // Hooks around every call: refuse when the application has gone, redraw its window.
    void beforeCall() {}
    void afterCall() {}

private:
    std::atomic<long> refs_{1};
};

}  // namespace server
