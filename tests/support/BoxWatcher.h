#pragma once
// Finds the message boxes that a process shows, records what they show and presses OK, so that
// no test waits for a person.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct SeenBox {
    std::string title;
    std::string text;
    HWND owner = nullptr;
    bool topmost = false;
    bool icon = false;
    int buttons = 0;
};

inline std::string windowText(HWND h) {
    int n = GetWindowTextLengthA(h);
    std::string s(n + 1, '\0');
    s.resize(GetWindowTextA(h, s.data(), n + 1));
    return s;
}

inline std::string className(HWND h) {
    char name[64] = {};
    GetClassNameA(h, name, sizeof name);
    return name;
}

struct BoxSearch {
    DWORD pid;
    HWND found = nullptr;
};

inline BOOL CALLBACK findBoxStep(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<BoxSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (owner == s->pid && IsWindowVisible(h) && className(h) == "#32770") {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog box of the process, or null.
inline HWND findBox(DWORD pid) {
    BoxSearch search{pid};
    EnumWindows(findBoxStep, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline SeenBox readBox(HWND box) {
    SeenBox seen;
    seen.title = windowText(box);
    seen.owner = GetWindow(box, GW_OWNER);
    seen.topmost = (GetWindowLongPtrA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c)) continue;
        LONG_PTR style = GetWindowLongPtrA(c, GWL_STYLE);
        std::string kind = className(c);
        if (kind == "Button") {
            ++seen.buttons;
        } else if (kind == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
            seen.icon = seen.icon || SendMessageA(c, STM_GETICON, 0, 0) != 0;
        } else if (kind == "Static" && GetDlgCtrlID(c) == 0xFFFF) {
            seen.text = windowText(c);
        }
    }
    return seen;
}

inline void pressOk(HWND box) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

// A box of the process once it shows, or null when `wait` has passed or `giveUp` says so first.
inline HWND waitForBox(DWORD pid, std::chrono::milliseconds wait,
                       const std::function<bool()>& giveUp = {}) {
    auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (HWND box = findBox(pid)) {
            // Let the box finish its initialisation before anyone reads it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return box;
        }
        if ((giveUp && giveUp()) || std::chrono::steady_clock::now() >= until) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Reads the box, hands what it shows to `noted` before pressing OK (whoever waits for the end of
// the box then finds it noted), presses OK and waits until the box has gone.
inline SeenBox dismiss(HWND box, const std::function<void(const SeenBox&)>& noted = {}) {
    SeenBox seen = readBox(box);
    if (noted) noted(seen);
    pressOk(box);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (IsWindow(box) && IsWindowVisible(box) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return seen;
}

// Waits for a box of the process and dismisses it.
inline std::optional<SeenBox> dismissBox(DWORD pid,
                                         std::chrono::milliseconds wait = std::chrono::seconds(20)) {
    HWND box = waitForBox(pid, wait);
    if (!box) return std::nullopt;
    return dismiss(box);
}

// Dismisses every box that this process shows, from a thread of its own, and keeps what each
// box showed, in the order they came.
class BoxDismisser {
public:
    BoxDismisser()
        : thread_([this] {
              auto stopped = [this] { return stop_.load(); };
              while (HWND box = waitForBox(GetCurrentProcessId(), std::chrono::hours(1), stopped))
                  dismiss(box, [this](const SeenBox& seen) {
                      std::lock_guard lock(mutex_);
                      boxes_.push_back(seen);
                  });
          }) {}
    BoxDismisser(const BoxDismisser&) = delete;
    BoxDismisser& operator=(const BoxDismisser&) = delete;
    ~BoxDismisser() {
        stop_ = true;
        thread_.join();
    }
    std::vector<SeenBox> boxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<SeenBox> boxes_;
    std::thread thread_;
};

}  // namespace testing_support
