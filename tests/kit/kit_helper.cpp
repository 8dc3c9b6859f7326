// A small program for the tests that need the process to end: it sets the kit up as the program
// does and then does what its one argument names. What it prints goes to the test through a pipe.

#include "base/RuntimeError.h"
#include "kit/Internals.h"
#include "kit/Kit.h"

#include "DemoWindow.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Prints through a printf format with one integer and flushes at once. Each line then reaches the
// test's pipe before the process ends, even when it ends through an error report instead of a
// return.
void say(const char* format, int value = 0) {
    std::printf(format, value);
    std::fflush(stdout);
}

// Sets or clears only the Escape entry of this thread's keyboard state, 0x80 being the down bit.
// Key-state queries in this thread then see Escape held although no key was pressed.
void escapeDown(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_ESCAPE] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// __LINE__ + 1 is the line of the at() call that follows each say, so the test can expect exactly
// those numbers in the report's call lines. The description and file name carry angle brackets, an
// ampersand and both quote marks, which the log must escape.
[[noreturn]] void raiseFromTwoLevels() {
    base::CallFrame outer("OUTER");
    say("OUTER %d\n", __LINE__ + 1);
    outer.at();
    {
        base::CallFrame inner("INNER<i>");
        say("INNER %d\n", __LINE__ + 1);
        inner.at();
        base::RuntimeError e;
        e.subsystem = "BASE";
        e.genCode = base::ErrorCodes::Arg;
        e.subCode = 1099;
        e.description = "Argument <b>error</b> & more";
        e.fileName = "c:\\a\"b'<c>.txt";
        e.osCode = 2;
        base::raise(e);
    }
}

// Refuses the creation of the window of class "main" alone: the failure's box must still open.
LRESULT CALLBACK refuseCreation(int code, WPARAM wp, LPARAM lp) {
    // A nonzero return from a CBT hook on HCBT_CREATEWND makes the system refuse that window;
    // every other event is passed on.
    if (code == HCBT_CREATEWND) {
        const char* cls = reinterpret_cast<CBT_CREATEWNDA*>(lp)->lpcs->lpszClass;
        // lpszClass may hold a class atom instead of a pointer. A zero high word marks an atom,
        // which must not reach strcmp.
        if (HIWORD(reinterpret_cast<ULONG_PTR>(cls)) != 0 && std::strcmp(cls, "main") == 0) return 1;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

// A complete second window, named other than "main", for the mode whose first ACTIVATEWINDOW names
// only it.
kit::WindowSettings otherWindow() {
    kit::WindowSettings w;
    w.name = "other";
    w.caption = "Other";
    w.width = 200;
    w.height = 100;
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    kit::installErrorHandler();
    kit::initialize();
    // With no argument the mode is empty, so no branch matches and the run reaches the last line,
    // returning 2.
    std::string mode = argc > 1 ? argv[1] : "";
    auto noAction = [] {};

    if (mode == "run") {
        // The program's window, shown and running until it is closed.
        kit_tests::defineDemo(noAction);
        kit::ACTIVATEWINDOW({"main"});
    }
    // The close sent while Escape is held is expected to leave the window visible. After Escape is
    // released, the posted WM_CLOSE waits in the queue until ACTIVATEWINDOW's loop handles it, and
    // the program ends with 0.
    if (mode == "escape-close") {
        kit_tests::defineDemo(noAction);
        // The window is shown without the loop, so the SendMessageA below, to this thread's own
        // window, is handled before it returns and the visibility can be read straight after.
        kit::detail::showWindows({"main"});
        HWND main = kit::detail::windowHandle("main");
        escapeDown(true);
        SendMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        if (IsWindowVisible(main)) say("refused\n");
        escapeDown(false);
        PostMessageA(main, WM_CLOSE, 0, 0);
        kit::ACTIVATEWINDOW({"main"});
    }
    if (mode == "report") raiseFromTwoLevels();
    if (mode == "report-twice") {
        // The first report's box dispatches the click queued before it, whose action fails too.
        auto fail = [](int code, const char* text) {
            base::RuntimeError e;
            e.subsystem = "KIT";
            e.subCode = code;
            e.description = text;
            base::raise(e);
        };
        kit_tests::defineDemo([&] { fail(8, "second"); });
        // The click is posted, not sent, so it stays queued until the first report's box runs its
        // own message loop.
        PostMessageA(kit::detail::controlHandle("main", "button_1"), BM_CLICK, 0, 0);
        fail(7, "first");
    }
    if (mode == "zerodiv") {
        base::Value v = base::divide(1, 0);
        say("%d\n", v.isNumber() ? int(v.asDouble()) : -1);
        return 3;
    }
    if (mode == "msgbox") {
        kit::MSGBOX("a <text> without a window");
        return 4;
    }
    if (mode == "registration") {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "main";
        // A class "main" registered first makes the definition's own registration of that name
        // fail.
        RegisterClassA(&wc);
        kit_tests::defineDemo(noAction);
        return 5;
    }
    if (mode == "creation") {
        SetWindowsHookExA(WH_CBT, refuseCreation, nullptr, GetCurrentThreadId());
        kit_tests::defineDemo(noAction);
        return 6;
    }

    // The usage checks: each mode breaks one rule of the definitions.
    if (mode == "main-twice") {
        kit::SETWINDOWTEMPLATE("main");
        kit::DEFINEWINDOW(kit_tests::demoWindow());
        kit::ENDWINDOW();
        auto second = kit_tests::demoWindow();
        second.name = "second";
        kit::DEFINEWINDOW(second);
    } else if (mode == "headers-widths") {
        kit::SETWINDOWTEMPLATE("main");
        kit::DEFINEWINDOW(kit_tests::demoWindow());
        auto grid = kit_tests::demoGrid(kit_tests::generatedRows(3));
        grid.widths.pop_back();
        kit::DEFINEGRID(grid);
    } else if (mode == "items-first" || mode == "items-row") {
        kit::SETWINDOWTEMPLATE("main");
        kit::DEFINEWINDOW(kit_tests::demoWindow());
        // Three rows: "items-first" shortens row 0 and "items-row" shortens row 2, and the test
        // expects a different message for each.
        base::Value rows = kit_tests::generatedRows(3);
        (*rows.list())[mode == "items-first" ? 0 : 2].list()->pop_back();
        kit::DEFINEGRID(kit_tests::demoGrid(rows));
    } else if (mode == "activate-open") {
        kit::SETWINDOWTEMPLATE("main");
        kit::DEFINEWINDOW(kit_tests::demoWindow());
        kit::ACTIVATEWINDOW({"main"});
    } else if (mode == "activate-no-main") {
        kit::SETWINDOWTEMPLATE("main");
        kit::DEFINEWINDOW(kit_tests::demoWindow());
        kit::ENDWINDOW();
        // The main window is defined and closed, yet the first ACTIVATEWINDOW names only "other".
        kit::DEFINEWINDOW(otherWindow());
        kit::ENDWINDOW();
        kit::ACTIVATEWINDOW({"other"});
    }
    // Each mode above is expected to end the process before this line. Reaching it prints a line
    // and returns 2, an exit code no test expects.
    say("mode %d went on\n");
    return 2;
}
