#pragma once
// The one generic owner behind every handle kind: it frees its handle once, when it goes, and can
// be moved but not copied (a copy that does not take a reference of its own is the classic
// double free). Each handle kind is a name for Owner<Handle, Free>, where Free is a stateless
// function object; the kinds live next to the code that uses them.

#include <utility>

namespace base {

template <class T, class Free>
class Owner {
public:
    Owner() = default;
    explicit Owner(T handle) : handle_(handle) {}
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    Owner(Owner&& other) noexcept : handle_(std::exchange(other.handle_, T{})) {}
    Owner& operator=(Owner&& other) noexcept {
        reset(std::exchange(other.handle_, T{}));
        return *this;
    }
    ~Owner() { reset(); }

    T get() const { return handle_; }
    explicit operator bool() const { return handle_ != T{}; }

    // Gives the handle up without freeing it.
    T release() { return std::exchange(handle_, T{}); }

    void reset(T handle = T{}) {
        T old = std::exchange(handle_, handle);
        if (old != T{}) Free{}(old);
    }

    // For an out-parameter: frees what is held and hands out the slot to fill.
    T* put() {
        reset();
        return &handle_;
    }

private:
    T handle_{};
};

}  // namespace base
