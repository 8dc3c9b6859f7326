#pragma once
// Finds the message boxes that a process shows, records what they show and presses OK, so that
// no test waits for a person.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kit_tests {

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

// Waits for a box of the process, reads it and presses OK.
inline std::optional<SeenBox> dismissBox(DWORD pid, std::chrono::milliseconds wait = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (HWND box = findBox(pid)) {
            // Let the box finish its initialisation before reading it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            SeenBox seen = readBox(box);
            pressOk(box);
            return seen;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace kit_tests
