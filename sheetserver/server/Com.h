#pragma once
// Owners of the handles the server uses, one small type per kind, non-copyable and movable,
// and the conversions between the ANSI texts of the model and the wide texts of automation.

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>
#include <utility>

namespace server {

// One reference to a COM interface.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    static ComPtr adopt(T* p) { ComPtr c; c.p_ = p; return c; }
    static ComPtr share(T* p) {
        if (p) p->AddRef();
        return adopt(p);
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* detach() { return std::exchange(p_, nullptr); }
    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }

private:
    T* p_ = nullptr;
};

// A handle with its own closing function: Traits gives the type, the empty value and close().
template <class Traits>
class Unique {
public:
    using Handle = typename Traits::Handle;
    Unique() = default;
    explicit Unique(Handle h) : h_(h) {}
    Unique(Unique&& o) noexcept : h_(std::exchange(o.h_, Traits::empty())) {}
    Unique& operator=(Unique&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, Traits::empty());
        }
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    Handle get() const { return h_; }
    explicit operator bool() const { return h_ != Traits::empty(); }
    Handle detach() { return std::exchange(h_, Traits::empty()); }
    void reset(Handle h = Traits::empty()) {
        if (h_ != Traits::empty()) Traits::close(h_);
        h_ = h;
    }

private:
    Handle h_ = Traits::empty();
};

struct KeyTraits {
    using Handle = HKEY;
    static HKEY empty() { return nullptr; }
    static void close(HKEY h) { RegCloseKey(h); }
};
struct GdiTraits {
    using Handle = HGDIOBJ;
    static HGDIOBJ empty() { return nullptr; }
    static void close(HGDIOBJ h) { DeleteObject(h); }
};
struct DcTraits {
    using Handle = HDC;
    static HDC empty() { return nullptr; }
    static void close(HDC h) { DeleteDC(h); }
};
struct WindowTraits {
    using Handle = HWND;
    static HWND empty() { return nullptr; }
    static void close(HWND h) { DestroyWindow(h); }
};
struct SafeArrayTraits {
    using Handle = SAFEARRAY*;
    static SAFEARRAY* empty() { return nullptr; }
    static void close(SAFEARRAY* a) { SafeArrayDestroy(a); }
};
using Key = Unique<KeyTraits>;
using GdiObject = Unique<GdiTraits>;
using MemoryDc = Unique<DcTraits>;
using Window = Unique<WindowTraits>;
using SafeArray = Unique<SafeArrayTraits>;

// A BSTR owned until it is handed on.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::string_view ansi);
    Bstr(Bstr&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
    Bstr& operator=(Bstr&& o) noexcept {
        if (this != &o) {
            SysFreeString(b_);
            b_ = std::exchange(o.b_, nullptr);
        }
        return *this;
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(b_); }
    BSTR get() const { return b_; }
    BSTR detach() { return std::exchange(b_, nullptr); }

private:
    BSTR b_ = nullptr;
};

// A VARIANT cleared when it goes.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    Variant(Variant&& o) noexcept : v_(o.v_) { VariantInit(&o.v_); }
    Variant& operator=(Variant&&) = delete;
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&v_); }
    VARIANT* get() { return &v_; }
    const VARIANT& operator*() const { return v_; }

private:
    VARIANT v_;
};

// The clipboard, open for as long as the scope lasts.
class ClipboardScope {
public:
    // Tries for about a second: another program may hold the clipboard for a moment.
    ClipboardScope();
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
    ~ClipboardScope() {
        if (open_) CloseClipboard();
    }
    bool open() const { return open_; }

private:
    bool open_ = false;
};

std::string narrow(const wchar_t* text, int length = -1);
std::string fromBstr(BSTR text);
std::wstring widen(std::string_view ansi);

}  // namespace server

namespace server {

// A global memory block, locked for as long as the scope lasts.
class GlobalLockScope {
public:
    explicit GlobalLockScope(HGLOBAL h) : h_(h), p_(h ? GlobalLock(h) : nullptr) {}
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
    ~GlobalLockScope() {
        if (p_) GlobalUnlock(h_);
    }
    const void* data() const { return p_; }
    SIZE_T size() const { return p_ ? GlobalSize(h_) : 0; }

private:
    HGLOBAL h_;
    void* p_;
};

}  // namespace server
