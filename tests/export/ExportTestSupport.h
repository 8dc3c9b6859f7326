#pragma once
// Helpers shared by the export's tests: the clipboard's text, the runtime errors of the failure
// tables, a window that notes when a pump dispatches a posted message, and another program's
// hold on the clipboard.

#include "base/RuntimeError.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace export_tests {

// The CF_TEXT block on the clipboard up to its first NUL and that NUL; empty when the clipboard
// holds no text.
inline std::string clipboardText() {
    if (!OpenClipboard(nullptr)) return "<not opened>";
    std::string text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        SIZE_T size = GlobalSize(h);
        SIZE_T n = 0;
        while (n < size && p[n]) ++n;
        text.assign(p, n);
        if (n < size) text += '\0';
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

// A BASE runtime error of the failure tables, and its check against a raised one. The numbers
// are written out as the tables give them (generic code 1 a wrong kind, 2 out of bounds, 13 no
// method), not taken from the code under test.
struct Failure {
    const char* description;
    const char* operation;
    int genCode;
    int subCode;
};

inline void expectFailure(const base::RuntimeError& e, const Failure& f, const std::string& why) {
    EXPECT_EQ(e.subsystem, "BASE") << why;
    EXPECT_EQ(e.description, f.description) << why;
    EXPECT_EQ(e.operation, f.operation) << why;
    EXPECT_EQ(e.genCode, f.genCode) << why;
    EXPECT_EQ(e.subCode, f.subCode) << why;
}

inline const Failure kBound{"Bound error", "array access", 2, 1132};
inline const Failure kRangeKind{"Argument error", "array access", 1, 1068};
inline const Failure kColumnKind{"Argument error", "<=", 1, 1074};
inline const Failure kNumberText{"Argument error", "STR", 1, 1099};
inline const Failure kConditional{"Argument error", "conditional", 1, 1066};
inline const Failure kPlus{"Argument error", "+", 1, 1081};
inline const Failure kEquals{"Argument error", "==", 1, 1070};
inline const Failure kLength{"Argument error", "LEN", 1, 1111};
inline const Failure kFlag{"Argument error", "=", 1, 1071};
inline Failure noMethod(const char* operation) { return {"No exported method", operation, 13, 1004}; }

// A message-only window of the test thread. post() queues a message for it; when a message
// pump dispatches that message, onMessage runs inside the window procedure.
class PumpProbe {
public:
    explicit PumpProbe(std::function<void()> onMessage) : onMessage_(std::move(onMessage)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &PumpProbe::proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ExportTestPumpProbe";
        RegisterClassA(&wc);  // fails harmlessly when already registered
        hwnd_ = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    PumpProbe(const PumpProbe&) = delete;
    PumpProbe& operator=(const PumpProbe&) = delete;
    ~PumpProbe() {
        MSG msg;
        while (PeekMessageA(&msg, hwnd_, 0, 0, PM_REMOVE)) {
        }
        DestroyWindow(hwnd_);
    }

    void post() { PostMessageA(hwnd_, WM_APP, 0, 0); }
    bool pending() const {
        MSG msg;
        return PeekMessageA(&msg, hwnd_, WM_APP, WM_APP, PM_NOREMOVE) != 0;
    }
    int dispatched() const { return dispatched_; }

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_APP) {
            auto* self = reinterpret_cast<PumpProbe*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
            if (self) {
                ++self->dispatched_;
                if (self->onMessage_) self->onMessage_();
            }
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }

    std::function<void()> onMessage_;
    HWND hwnd_ = nullptr;
    int dispatched_ = 0;
};

// Another thread that holds the clipboard open from its start until `holdFor` has passed, as
// another program would. It opens it with a window of its own: the clipboard lets an opener
// with the same owner window (here none) in.
class ClipboardHolder {
public:
    explicit ClipboardHolder(DWORD holdFor) : opened_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = std::thread([this, holdFor] {
            HWND owner = CreateWindowExA(0, "STATIC", "holder", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                         nullptr, nullptr, nullptr);
            held_ = owner && OpenClipboard(owner);
            SetEvent(opened_);
            Sleep(holdFor);
            if (held_) CloseClipboard();
            if (owner) DestroyWindow(owner);
        });
        WaitForSingleObject(opened_, INFINITE);
    }
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;
    ~ClipboardHolder() {
        thread_.join();
        CloseHandle(opened_);
    }
    bool held() const { return held_; }

private:
    HANDLE opened_;
    bool held_ = false;
    std::thread thread_;
};

}  // namespace export_tests
