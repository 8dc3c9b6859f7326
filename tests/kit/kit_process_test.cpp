// The kit's ends of the program, seen from outside: kit_helper.exe runs as a child process, and
// the test reads its exit code, what it printed, the boxes it showed and the error log it left.

#include "BoxWatcher.h"
#include "Files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <regex>

namespace {

using testing_support::readFile;

// The return value of GetModuleFileNameA is the count of characters copied, so the string ends at
// the real path end. Cutting at the last separator leaves the folder without a trailing backslash.
std::string folderOfThisExe() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/"));
}

// Computed once at static initialisation. The helper is looked for here and started with this
// folder as its working directory, and the log is read from here.
const std::string folder = folderOfThisExe();
const std::string logPath = folder + "\\ErrorLog.htm";

// exitCode starts at STILL_ACTIVE, so a run whose pipe could not be made is never mistaken for one
// that ended with 0.
struct HelperRun {
    DWORD exitCode = STILL_ACTIVE;
    std::string output;
    std::vector<testing_support::SeenBox> boxes;
};

// Runs the helper in `mode`, dismissing every box it shows; `poke` is called with its process
// id while it runs, until it returns true.
HelperRun runHelper(const std::string& mode, std::function<bool(DWORD)> poke = {}) {
    HelperRun run;
    // Handles made from these attributes are inheritable, so the child receives the pipe's write
    // end as its stdout and stderr.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return run;
    // Only the write end goes to the child.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string command = "\"" + folder + "\\kit_helper.exe\" " + mode;
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.c_str(), &si, &pi);
    // The parent closes its copy of the write end right after the start. Once the child has ended,
    // no writer is left, and ReadFile below stops at end of file instead of blocking.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        ADD_FAILURE() << "could not start " << command;
        return run;
    }
    // Sixty seconds in all. A helper still running then is terminated with code 99, and the test
    // fails.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Each 20 ms step calls poke and looks once for a box with a zero wait. A box shown by the
    // helper is read and dismissed before its process can go on.
    while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT) {
        if (std::chrono::steady_clock::now() > until) {
            TerminateProcess(pi.hProcess, 99);
            ADD_FAILURE() << mode << " did not end";
            break;
        }
        // Once poke reports success it is cleared, so it is never called again.
        if (poke && poke(pi.dwProcessId)) poke = {};
        if (auto box = testing_support::dismissBox(pi.dwProcessId, std::chrono::milliseconds(0)))
            run.boxes.push_back(*box);
    }
    // The pipe is read only after the process has ended. ReadFile then returns what was buffered,
    // and it stops on failure or a zero count once drained.
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    char buffer[4096];
    DWORD n;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) run.output.append(buffer, n);
    // The helper's output is in text mode.
    std::erase(run.output, '\r');
    CloseHandle(readEnd);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return run;
}

// The visible main window of the process, or null.
HWND mainWindowOf(DWORD pid) {
    HWND h = nullptr;
    // Passing the previous handle continues the search after it. Every top-level window with this
    // class and caption is tried until one belongs to pid and is visible.
    while ((h = FindWindowExA(nullptr, h, "main", "Excel Demo"))) {
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == pid && IsWindowVisible(h)) return h;
    }
    return nullptr;
}

class KitProcess : public testing::Test {
protected:
    // SetUp deletes the log before each test, so a missing file afterwards shows that nothing was
    // logged.
    void SetUp() override { DeleteFileA(logPath.c_str()); }
};

TEST_F(KitProcess, ClosingTheMainWindowEndsTheProgramWithExitCodeZero) {
    bool sawWindow = false;
    // poke returns false until the window is visible. It then posts one close and returns true,
    // which stops further calls.
    HelperRun run = runHelper("run", [&](DWORD pid) {
        HWND main = mainWindowOf(pid);
        if (!main) return false;
        sawWindow = true;
        PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    });
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(GetFileAttributesA(logPath.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(KitProcess, ACloseWithEscapeDownIsRefusedAndTheNextOneEndsTheProgram) {
    HelperRun run = runHelper("escape-close");
    EXPECT_EQ(run.output, "refused\n");
    EXPECT_EQ(run.exitCode, 0u);
}

TEST_F(KitProcess, ErrorReportLogsShowsAndEndsWithExitCodeOne) {
    // The log is not deleted between the two runs. The second run must append one entry, so the
    // entry count equals the loop number while the heading stays single.
    for (int entry = 1; entry <= 2; ++entry) {
        HelperRun run = runHelper("report");
        EXPECT_EQ(run.exitCode, 1u);
        std::smatch m;
        // The expected call lines use the numbers that the helper printed, not fixed ones.
        ASSERT_TRUE(std::regex_search(run.output, m, std::regex("OUTER (\\d+)\nINNER (\\d+)\n"))) << run.output;
        const std::string outerLine = m[1], innerLine = m[2];
        const std::string message =
            "Error BASE/1099  Argument <b>error</b> & more: c:\\a\"b'<c>.txt (DOS Error 2)";

        ASSERT_EQ(run.boxes.size(), 1u);
        const auto& box = run.boxes[0];
        EXPECT_EQ(box.title, "Program Error");
        EXPECT_EQ(box.text, message + "\n\nCalled from INNER<i>(" + innerLine + ")\nCalled from OUTER(" +
                                outerLine + ")");
        EXPECT_TRUE(box.icon);
        EXPECT_TRUE(box.topmost);
        EXPECT_EQ(box.buttons, 1);

        // The log: one heading, then one entry per report, every text escaped.
        std::string log = readFile(logPath);
        // Within the regex, backslash, dot and parentheses are escaped. "\\\\" in the C++ literal
        // is one literal backslash in the log, from the file name "c:\a...".
        std::regex entryPattern(
            "Date:\\d{4}-\\d\\d-\\d\\d  Time: \\d\\d:\\d\\d:\\d\\d<br>\r\n"
            "Error BASE/1099  Argument &lt;b&gt;error&lt;/b&gt; &amp; more: "
            "c:\\\\a&quot;b&#39;&lt;c&gt;\\.txt \\(DOS Error 2\\)<br>\r\n"
            "Called from INNER&lt;i&gt;\\(" + innerLine + "\\)<br>\r\n"
            "Called from OUTER\\(" + outerLine + "\\)<br>\r\n"
            "<hr>\r\n");
        auto entries = std::distance(std::sregex_iterator(log.begin(), log.end(), entryPattern),
                                     std::sregex_iterator());
        EXPECT_EQ(entries, entry) << log;
        // find and rfind return the same position only when the heading occurs at most once.
        EXPECT_EQ(log.find("<h1>Error Log</h1>"), log.rfind("<h1>Error Log</h1>"));
        EXPECT_EQ(log.find("<html>"), 0u);
        // No raw tag from the description may reach the log.
        EXPECT_EQ(log.find("<b>"), std::string::npos);
    }
}

TEST_F(KitProcess, AnErrorWhileTheReportsBoxIsOpenIsLoggedAndEndsTheProgramAtOnce) {
    HelperRun run = runHelper("report-twice");
    EXPECT_EQ(run.exitCode, 1u);
    // At most one box: the second error ends the program while the first box is open, and the
    // watcher may miss even that box.
    EXPECT_LE(run.boxes.size(), 1u);
    std::string log = readFile(logPath);
    // Both entries must be logged, with the first error's entry before the second's.
    auto first = log.find("Error KIT/7  first<br>"), second = log.find("Error KIT/8  second<br>");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
}

TEST_F(KitProcess, DivisionByZeroGivesZeroWithoutAReport) {
    HelperRun run = runHelper("zerodiv");
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_EQ(run.output, "0\n");
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(GetFileAttributesA(logPath.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(KitProcess, MessageBoxWithoutAnActiveWindowHasNoOwner) {
    HelperRun run = runHelper("msgbox");
    EXPECT_EQ(run.exitCode, 4u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].title, "");
    EXPECT_EQ(run.boxes[0].text, "a <text> without a window");
    EXPECT_EQ(run.boxes[0].owner, nullptr);
    EXPECT_TRUE(run.boxes[0].topmost);
    EXPECT_FALSE(run.boxes[0].icon);
}

// SetUp runs once for the whole loop, so each case deletes the log itself. The expected box text
// is the message followed by "\n\n" with no call lines after it.
TEST_F(KitProcess, EachUsageCheckEndsTheProgramWithItsMessage) {
    struct Case {
        const char* mode;
        const char* message;
    };
    const Case cases[] = {
        {"main-twice", "Main Window Already Defined. Program Terminated"},
        {"headers-widths", "Browse/Grid: FIELDS/HEADERS/WIDTHS array size mismatch. Program Terminated"},
        {"items-first", "Grid: ITEMS length mismatch. Program Terminated"},
        {"items-row", "Grid.AddItem: Item size mismatch. Program Terminated"},
        {"activate-open", "ACTIVATE WINDOW: DEFINE WINDOW Structure is not closed. Program terminated"},
        {"activate-no-main",
         "ACTIVATE WINDOW: Main Window Must be Activated In First ACTIVATE WINDOW Command. Program terminated"},
    };
    for (const auto& c : cases) {
        DeleteFileA(logPath.c_str());
        HelperRun run = runHelper(c.mode);
        EXPECT_EQ(run.exitCode, 1u) << c.mode;
        ASSERT_EQ(run.boxes.size(), 1u) << c.mode;
        EXPECT_EQ(run.boxes[0].title, "Program Error") << c.mode;
        EXPECT_EQ(run.boxes[0].text, std::string(c.message) + "\n\n") << c.mode;
        EXPECT_NE(readFile(logPath).find(std::string(c.message) + "<br>"), std::string::npos) << c.mode;
    }
}

TEST_F(KitProcess, FailuresOfTheWindowFunctionsShowTheirBoxAndEndWithExitCodeOne) {
    struct Case {
        const char* mode;
        const char* message;
    };
    // These failures show their own box, titled "Error!" with an icon, and are expected to write
    // no log.
    for (const Case& c : {Case{"registration", "Window Registration Failed!"},
                          Case{"creation", "Window Creation Failed!"}}) {
        HelperRun run = runHelper(c.mode);
        EXPECT_EQ(run.exitCode, 1u) << c.mode;
        ASSERT_EQ(run.boxes.size(), 1u) << c.mode;
        EXPECT_EQ(run.boxes[0].title, "Error!");
        EXPECT_EQ(run.boxes[0].text, c.message);
        EXPECT_EQ(run.boxes[0].owner, nullptr);
        EXPECT_TRUE(run.boxes[0].icon);
        EXPECT_TRUE(run.boxes[0].topmost);
        EXPECT_EQ(GetFileAttributesA(logPath.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

}  // namespace
