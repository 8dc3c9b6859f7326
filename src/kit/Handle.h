#pragma once
// Owners of the Win32 handles that the kit creates: one generic owner, one name per handle kind.
// Non-copyable, so that no handle is ever freed twice; movable, so that owners can live in
// containers.

#include <windows.h>

#include <utility>

namespace kit {

template <class H, class Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(H h) : h_(h) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    H get() const { return h_; }
    explicit operator bool() const { return h_ != H{}; }

    H release() { return std::exchange(h_, H{}); }
    void reset(H h = H{}) {
        H old = std::exchange(h_, h);
        if (old != H{}) Traits::close(old);
    }

private:
    H h_{};
};

struct WindowTraits {
    static void close(HWND h) { DestroyWindow(h); }
};
struct GdiTraits {
    static void close(HGDIOBJ h) { DeleteObject(h); }
};

// A top-level window; its child windows go with it.
using WindowHandle = UniqueHandle<HWND, WindowTraits>;
using FontHandle = UniqueHandle<HFONT, GdiTraits>;

}  // namespace kit
