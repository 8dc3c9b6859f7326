#pragma once
// The owners of the automation boundary's handle kinds: BSTR, SAFEARRAY, VARIANT, the strings of
// an EXCEPINFO, and the OLE initialisation of a thread.

#include "automation/ComPtr.h"

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <string>
#include <utility>

namespace automation {

struct FreeBstr {
    void operator()(BSTR b) const { SysFreeString(b); }
};
using Bstr = base::Owner<BSTR, FreeBstr>;

struct DestroySafeArray {
    void operator()(SAFEARRAY* a) const { SafeArrayDestroy(a); }
};
using SafeArray = base::Owner<SAFEARRAY*, DestroySafeArray>;

// A VARIANT that clears itself (freeing its string, array or reference) when it goes.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            VariantClear(&v_);
            v_ = other.v_;
            VariantInit(&other.v_);
        }
        return *this;
    }
    ~Variant() { VariantClear(&v_); }

    VARIANT& get() { return v_; }
    const VARIANT& get() const { return v_; }
    // Clears what is held and hands out the VARIANT to fill.
    VARIANT* put() {
        VariantClear(&v_);
        return &v_;
    }

private:
    VARIANT v_;
};

// The EXCEPINFO that Invoke fills on a failure; its strings are ours to free. It lives for one
// Invoke on the stack, so it is neither copied nor moved.
class ExcepInfo {
public:
    ExcepInfo() = default;
    ExcepInfo(const ExcepInfo&) = delete;
    ExcepInfo& operator=(const ExcepInfo&) = delete;
    ~ExcepInfo() {
        SysFreeString(e_.bstrSource);
        SysFreeString(e_.bstrDescription);
        SysFreeString(e_.bstrHelpFile);
    }
    EXCEPINFO* put() { return &e_; }

private:
    EXCEPINFO e_{};
};

// OLE initialised on the current thread for the owner's lifetime. Bound to the thread and the
// frame that made it, so it is neither copied nor moved.
class OleScope {
public:
    OleScope() : hr_(OleInitialize(nullptr)) {}
    OleScope(const OleScope&) = delete;
    OleScope& operator=(const OleScope&) = delete;
    ~OleScope() {
        if (SUCCEEDED(hr_)) OleUninitialize();
    }
    HRESULT result() const { return hr_; }

private:
    HRESULT hr_;
};

// Texts cross the boundary in the ANSI code page; these turn them into wide strings and back.
// ansiToBstr gives a null Bstr only when memory runs out.
Bstr ansiToBstr(const std::string& text);
std::string bstrToAnsi(BSTR text);

}  // namespace automation
