// The whole program under Wine: exceldemo.exe as a child process with the stand-in spreadsheet
// server registered, as a person would run it. The files it saves are kept for the LibreOffice
// check (check_sheets.py), which reads them as the sheet of the export must be.

#include "Fixture.h"
#include "support/Input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <commctrl.h>

namespace e2e {
namespace {

using testing::HasSubstr;

const char* const boxText = "See the document c:\\temp\\demo.htm";

void escapeKey(bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_ESCAPE;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof in);
}

TEST_F(WholeProgram, ShowsTheCentredWindowCompleteWithTheFocusInTheGridWhateverItsArguments) {
    for (const char* arguments : {"", "-rows 3 /x \"c:\\other.htm\""}) {
        Program program(arguments);
        // The first moment the window is seen visible.
        HWND window = program.waitForWindow();
        ASSERT_TRUE(window) << arguments;
        RECT r;
        GetWindowRect(window, &r);
        HWND grid = program.control(0);
        LRESULT rows = SendMessageA(grid, LVM_GETITEMCOUNT, 0, 0);
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);

        // Centred on the 1024 x 768 screen before it was ever seen, with every row.
        EXPECT_EQ(r.left, 202) << arguments;
        EXPECT_EQ(r.top, 194) << arguments;
        EXPECT_EQ(r.right - r.left, 620) << arguments;
        EXPECT_EQ(r.bottom - r.top, 379) << arguments;
        EXPECT_EQ(rows, 500) << arguments;
        EXPECT_EQ(thread.hwndActive, window) << arguments;
        EXPECT_EQ(thread.hwndFocus, grid) << arguments;
        EXPECT_EQ(SendMessageA(grid, LVM_GETSELECTEDCOUNT, 0, 0), 0) << arguments;

        program.postClose();
        EXPECT_EQ(program.waitForExit(), 0u) << arguments;
        EXPECT_FALSE(fileExists(errorLogPath())) << arguments;
    }
}

TEST_F(WholeProgram, APressSavesTheSheetNamesTheFileAndLeavesTheApplicationOpen) {
    Program program;
    HWND window = program.waitForWindow();
    ASSERT_TRUE(window);
    testing_support::clickAt(program.control(1));

    HWND box = program.waitForBox();
    ASSERT_TRUE(box);
    // While the box is open: the file is saved and the application shows it.
    EXPECT_TRUE(fileExists(outputFile));
    keepSheet("press.htm");
    EXPECT_TRUE(waitForSheetWindows(1));
    SeenBox seen = dismiss(box);
    EXPECT_EQ(seen.text, boxText);
    EXPECT_EQ(seen.title, "");
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_FALSE(seen.icon);
    EXPECT_TRUE(seen.topmost);
    // Owned by the program's window when it is still the active one; END's showing of the
    // application may have taken the activation, and then the box has no owner.
    EXPECT_TRUE(seen.owner == window || seen.owner == nullptr);

    // The application stays open and visible after the box, and after the program.
    EXPECT_TRUE(program.noBoxFor(500ms));
    EXPECT_EQ(visibleSheetWindows().size(), 1u);
    program.postClose();
    EXPECT_EQ(program.waitForExit(), 0u);
    EXPECT_EQ(visibleSheetWindows().size(), 1u);
}

// Two complete exports, the inner one inside the outer: the inner saves and shows its box while
// the outer's application is still unseen; the outer goes on when that box is closed.
TEST_F(WholeProgram, ASecondPressAtAPumpPointRunsACompleteExportInsideTheFirst) {
    struct Case {
        const char* name;
        bool afterTheServerStarts;
    };
    for (const Case& c : {Case{"readback", false}, Case{"datatext", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(closeSheetWindows());
        Program program;
        ASSERT_TRUE(program.waitForWindow());
        program.postClick();
        if (c.afterTheServerStarts) {
            // No message is dispatched from the application's start in NEW to the first data
            // cell of GENERA: a press queued now is taken while the data text is built.
            ASSERT_NE(waitForNewServer({}), 0u);
        }
        // Queued with the first: taken at the pump after the first row read back.
        program.postClick();

        HWND inner = program.waitForBox();
        ASSERT_TRUE(inner);
        EXPECT_TRUE(waitForSheetWindows(1));
        keepSheet(std::string(c.name) + "_inner.htm");
        EXPECT_EQ(dismiss(inner).text, boxText);

        HWND outer = program.waitForBox();
        ASSERT_TRUE(outer);
        EXPECT_TRUE(waitForSheetWindows(2));
        keepSheet(std::string(c.name) + "_outer.htm");
        EXPECT_EQ(dismiss(outer).text, boxText);

        EXPECT_TRUE(program.noBoxFor(500ms));
        program.postClose();
        EXPECT_EQ(program.waitForExit(), 0u);
    }
}

TEST_F(WholeProgram, ACloseDuringTheReadBackEndsTheProgramBeforeTheApplicationStarts) {
    Program program;
    ASSERT_TRUE(program.waitForWindow());
    program.postClick();
    program.postClose();
    EXPECT_EQ(program.waitForExit(10s), 0u);
    EXPECT_TRUE(serverProcessIds().empty());
    EXPECT_FALSE(fileExists(outputFile));
}

TEST_F(WholeProgram, ACloseWithEscapeHeldIsRefusedAndTheExportGoesOn) {
    Program program;
    ASSERT_TRUE(program.waitForWindow());
    // Brought to the front as the user's click on it would, the window takes the key while the
    // program waits in its message loop. (Wine makes a newly shown window the foreground one
    // only while another window of the desktop holds that place.)
    SetForegroundWindow(program.window());
    Sleep(100);
    escapeKey(true);
    Sleep(300);
    program.postClick();
    program.postClose();

    HWND box = program.waitForBox();
    escapeKey(false);
    ASSERT_TRUE(box);
    EXPECT_EQ(dismiss(box).text, boxText);
    EXPECT_TRUE(fileExists(outputFile));
    EXPECT_TRUE(program.noBoxFor(300ms));

    program.postClose();
    EXPECT_EQ(program.waitForExit(), 0u);
}

TEST_F(WholeProgram, WithoutTheApplicationRegisteredAPressEndsInTheErrorReport) {
    ASSERT_EQ(runServer("/unregserver"), 0u);
    struct Reregister {
        ~Reregister() { EXPECT_EQ(runServer("/regserver"), 0u); }
    } reregister;

    Program program;
    std::string report = errorReportOfAPress(program);
    EXPECT_THAT(report, HasSubstr("Excel.Application"));
    EXPECT_THAT(report, HasSubstr("Called from FEXCEL("));
    EXPECT_EQ(program.waitForExit(), 1u);
    EXPECT_THAT(readFile(errorLogPath()), HasSubstr("Called from FEXCEL("));
    EXPECT_TRUE(serverProcessIds().empty());
    EXPECT_FALSE(fileExists(outputFile));
}

}  // namespace
}  // namespace e2e
