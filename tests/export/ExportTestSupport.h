#pragma once
// Helpers shared by the export's tests: the clipboard's text, the export action's rows and
// sequence, and a window that notes when a pump dispatches a posted message.

#include "base/NumberText.h"
#include "base/Value.h"
#include "export/TEXCEL.h"

#include <windows.h>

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

// The rows that the export action reads back from the demo window's grid: row i holds the
// Number texts of i*2, i*3 and i*4.
inline base::Value generatedRows(int n) {
    base::Value rows = base::Value::makeList();
    for (int i = 1; i <= n; ++i) {
        auto text = [](int v) { return base::numberText(base::Number{double(v), 0, true}); };
        rows.list()->push_back(base::Value::makeList({text(i * 2), text(i * 3), text(i * 4)}));
    }
    return rows;
}

// The export action's fixed sequence on an object made without arguments.
inline void exportSequence(texcel::TEXCEL& excel, const base::Value& rows,
                           const std::string& file = "c:\\temp\\demo.htm") {
    using base::Value;
    const int n = static_cast<int>(rows.size());
    texcel::TEXCEL& o = excel.NEW("New", false, true);
    o.GENERA(Value::makeList({"N", "N"}), Value::makeList({"Code", "Number"}), rows, false);
    o.SOMBRA(Value::makeList({1, 1, 1, 1}));
    o.FUENTE(Value::makeList({1, 1, 1, 2}), "ARIAL", 10, false);
    o.DRAWCONTORNO(Value::makeList({1, 1, n + 1, 2}), 1, true, true, true);
    o.FUNCION("SUMA", Value::makeList({1, 2}), n + 2);
    o.AUTOFIT(Value::makeList({false, true, true}));
    o.SAVEAS(file);
    o.END();
}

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
