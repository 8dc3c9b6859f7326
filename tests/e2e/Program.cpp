/*
 * Drives exceldemo.exe from outside as a child process and watches the spreadsheet server's
 * processes and windows. Program owns the handles that CreateProcess gives. waitForWindow must
 * find and store the main window before control, postClick and postClose can act, since all three
 * use window_. Every poll goes through waitUntil. Server processes are found by executable name in
 * a process snapshot, and sheet windows by their window class.
 */
#include "Program.h"

#include "support/Process.h"

#include <tlhelp32.h>

#include <algorithm>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The condition is checked before each sleep, so a condition that already holds returns true at
// once. It gives false only when the deadline has passed and done is still false: with wait 30 ms
// and step 10 ms, that is after about four checks.
template <class Done>
bool waitUntil(Done done, std::chrono::milliseconds wait, std::chrono::milliseconds step = 10ms) {
    auto until = Clock::now() + wait;
    while (!done()) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

DWORD ownerOf(HWND h) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    return pid;
}

}  // namespace

std::string windowsPath(const std::string& linuxPath) { return testing_support::windowsPath(linuxPath); }

std::string errorLogPath() { return windowsPath(EXCELDEMO_DIR "/ErrorLog.htm"); }

std::string buildErrorLogPath() { return windowsPath(APP_DIR "/ErrorLog.htm"); }

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

Program::Program(const std::string& arguments) {
    std::string command = "\"" + windowsPath(EXCELDEMO_DIR "/exceldemo.exe") + "\"";
    if (!arguments.empty()) command += " " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // A failed start zeroes pi_, so started() is false and the destructor and waitForExit do
    // nothing with the handles.
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
        pi_ = PROCESS_INFORMATION{};
}

Program::~Program() {
    if (!pi_.hProcess) return;
    // A zero wait tells whether the process still runs. Only a running process is terminated with
    // code 99, and it gets up to 5 s to end before its handles are closed.
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(pi_.hProcess, 99);
        WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
}

HWND Program::waitForWindow(std::chrono::milliseconds wait) {
    waitUntil(
        [&] {
            // Every top-level window with this class and title is scanned, and the last one that
            // is visible and owned by this process is kept. window_ stays set once found, so later
            // calls return at the first check.
            for (HWND h = nullptr; (h = FindWindowExA(nullptr, h, "main", "Excel Demo"));)
                if (ownerOf(h) == pid() && IsWindowVisible(h)) window_ = h;
            return window_ != nullptr;
        },
        wait, 1ms);
    return window_;
}

HWND Program::control(int index) const {
    HWND c = GetWindow(window_, GW_CHILD);
    // Children are walked in z-order from the first child, so index 1 is the second child; the
    // result is null when there are fewer children.
    for (int i = 0; c && i < index; ++i) c = GetWindow(c, GW_HWNDNEXT);
    return c;
}

void Program::postClick() const {
    HWND button = control(1);
    // Queued with the button's control id and handle, as a real click's notification carries them.
    PostMessageA(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

void Program::postClose() const { PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0); }

HWND Program::waitForBox(std::chrono::milliseconds wait) const {
    return testing_support::waitForBox(pid(), wait, [&] { return waitForExit(0ms) != STILL_ACTIVE; });
}

DWORD Program::waitForExit(std::chrono::milliseconds wait) const {
    if (!pi_.hProcess) return DWORD(-1);
    // The wait's result is ignored; GetExitCodeProcess reports STILL_ACTIVE while the process
    // runs.
    WaitForSingleObject(pi_.hProcess, DWORD(wait.count()));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

bool Program::noBoxFor(std::chrono::milliseconds wait) const {
    // True only when the wait times out with no box and no exit, and the program is still running
    // at the end.
    return !waitUntil([&] { return testing_support::findBox(pid()) != nullptr || waitForExit(0ms) != STILL_ACTIVE; },
                      wait) &&
           waitForExit(0ms) == STILL_ACTIVE;
}

std::vector<DWORD> serverProcessIds() {
    std::vector<DWORD> ids;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32First(snap, &entry); ok; ok = Process32Next(snap, &entry))
        if (_stricmp(entry.szExeFile, "sheetserver.exe") == 0) ids.push_back(entry.th32ProcessID);
    CloseHandle(snap);
    return ids;
}

std::vector<HWND> visibleSheetWindows() {
    std::vector<HWND> found;
    for (HWND h = nullptr; (h = FindWindowExA(nullptr, h, "SheetServerWindow", nullptr));)
        if (IsWindowVisible(h)) found.push_back(h);
    return found;
}

bool waitForSheetWindows(std::size_t count, std::chrono::milliseconds wait) {
    return waitUntil([count] { return visibleSheetWindows().size() == count; }, wait);
}

bool closeSheetWindows(std::chrono::milliseconds wait) {
    for (HWND h : visibleSheetWindows()) PostMessageA(h, WM_CLOSE, 0, 0);
    // Success means no server process remains, not only that the windows are gone; it is polled
    // every 50 ms.
    return waitUntil([] { return serverProcessIds().empty(); }, wait, 50ms);
}

DWORD waitForNewServer(const std::vector<DWORD>& before, std::chrono::milliseconds wait) {
    DWORD found = 0;
    waitUntil(
        [&] {
            for (DWORD id : serverProcessIds())
                if (std::find(before.begin(), before.end(), id) == before.end()) found = id;
            return found != 0;
        },
        wait, 2ms);
    return found;
}

DWORD runServer(const char* option) {
    return testing_support::runAndWait("\"" + windowsPath(SHEETSERVER_EXE) + "\" " + option, 60000);
}

}  // namespace e2e
