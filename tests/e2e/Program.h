#pragma once
// The whole program seen from outside, as a person at the screen would see it: exceldemo.exe runs
// as a child process of the test, which finds its window, presses the button, reads and closes
// the boxes it shows, and watches the stand-in spreadsheet server's processes and windows.

#include "support/BoxWatcher.h"
#include "support/Files.h"

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using testing_support::dismiss;
using testing_support::readFile;
using testing_support::SeenBox;

// A path of the build (a Linux path) as Wine's drive Z: names it.
std::string windowsPath(const std::string& linuxPath);

// Where the program writes, and where its error report goes: beside the copy of the program
// that the tests run from a folder of their own.
inline const char* const outputFile = "c:\\temp\\demo.htm";
std::string errorLogPath();
// The error log of the program as it stands in the build, which tools/run starts and appends to.
std::string buildErrorLogPath();

bool fileExists(const std::string& path);

// The running program. Ends it by its id when the test did not.
class Program {
public:
    explicit Program(const std::string& arguments = "");
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    DWORD pid() const { return pi_.dwProcessId; }
    bool started() const { return pi_.hProcess != nullptr; }

    // The window "main" of the process once it is visible, or null after `wait`.
    HWND waitForWindow(std::chrono::milliseconds wait = 30s);
    HWND window() const { return window_; }
    HWND control(int index) const;  // 0 the grid, 1 the button

    // A press of the button queued as the system queues a click; a close request as the close
    // box sends it.
    void postClick() const;
    void postClose() const;

    // The box the program shows, or null after `wait` or once the program has ended.
    HWND waitForBox(std::chrono::milliseconds wait = 60s) const;

    // The exit code, or STILL_ACTIVE when the program is still running after `wait`.
    DWORD waitForExit(std::chrono::milliseconds wait = 30s) const;
    // True when the program has shown no box for the whole of `wait`, while running.
    bool noBoxFor(std::chrono::milliseconds wait) const;

private:
    PROCESS_INFORMATION pi_{};
    HWND window_ = nullptr;
};

// The stand-in spreadsheet server: its processes and the windows of its visible applications.
std::vector<DWORD> serverProcessIds();
std::vector<HWND> visibleSheetWindows();
// Waits until `count` sheet windows are visible: an application shows its window just after
// the reply to the put of Visible, so it may come a moment after the program goes on.
bool waitForSheetWindows(std::size_t count, std::chrono::milliseconds wait = 10s);
// Closes every sheet window as the user would and waits until no server runs.
bool closeSheetWindows(std::chrono::milliseconds wait = 20s);
// Waits for a server process that is not among `before`; 0 after `wait`.
DWORD waitForNewServer(const std::vector<DWORD>& before, std::chrono::milliseconds wait = 30s);

// Runs sheetserver.exe with /regserver or /unregserver and gives its exit code.
DWORD runServer(const char* option);

}  // namespace e2e
