// The ways an export can end early, each leaving the spreadsheet application it started
// running unseen (its client ended without letting it go). They run in this order, after every
// other test: the applications live on in one server process (one test suspends it for a while),
// which the last test kills in the middle of an export, and a killed server leaves a stale registration behind until the Wine
// session restarts (the e2e_restart_session step that follows).

#include "Fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <random>
#include <thread>

namespace e2e {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

const char* const boxText = "See the document c:\\temp\\demo.htm";

// Another program that puts its own text on the clipboard every 2 to 5 ms for as long as it lives.
class ClipboardIntruder {
public:
    ClipboardIntruder() {
        thread_ = std::thread([this] {
            std::mt19937 random(12345);
            while (!stop_) {
                if (OpenClipboard(nullptr)) {
                    EmptyClipboard();
                    const char text[] = "INTRUDER\t999";
                    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text)) {
                        std::memcpy(GlobalLock(block), text, sizeof text);
                        GlobalUnlock(block);
                        if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
                    }
                    CloseClipboard();
                    ++writes_;
                }
                Sleep(2 + random() % 4);
            }
        });
    }
    ClipboardIntruder(const ClipboardIntruder&) = delete;
    ClipboardIntruder& operator=(const ClipboardIntruder&) = delete;
    ~ClipboardIntruder() {
        stop_ = true;
        thread_.join();
    }
    int writes() const { return writes_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> writes_{0};
    std::thread thread_;
};

// Suspends or resumes every thread of a process, found by its id.
void suspendProcess(DWORD pid, bool suspend) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    ASSERT_NE(snap, INVALID_HANDLE_VALUE);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Thread32First(snap, &entry); ok; ok = Thread32Next(snap, &entry)) {
        if (entry.th32OwnerProcessID != pid) continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        EXPECT_TRUE(thread) << entry.th32ThreadID;
        if (!thread) continue;
        EXPECT_NE(suspend ? SuspendThread(thread) : ResumeThread(thread), DWORD(-1));
        CloseHandle(thread);
    }
    CloseHandle(snap);
}

// Presses the button and waits until the export has put its header line on the clipboard: the
// application has been started and has taken its first calls; the export is in GENERA. Gives the
// id of the server process, or 0 when it did not get there.
DWORD pressAndWaitForGenera(Program& program) {
    if (!program.waitForWindow()) return 0;
    auto before = serverProcessIds();
    DWORD clipboard = GetClipboardSequenceNumber();
    program.postClick();
    DWORD server = before.empty() ? waitForNewServer(before) : before.front();
    auto until = std::chrono::steady_clock::now() + 30s;
    while (GetClipboardSequenceNumber() == clipboard) {
        if (std::chrono::steady_clock::now() >= until) return 0;
        Sleep(1);
    }
    return server;
}

class EndedEarly : public WholeProgram {
protected:
    void SetUp() override {
        CreateDirectoryA("c:\\temp", nullptr);
        DeleteFileA(outputFile);
        DeleteFileA(errorLogPath().c_str());
    }
    void TearDown() override { DeleteFileA(errorLogPath().c_str()); }
};

// A close while GENERA builds the data text: no message is dispatched from the application's
// start in NEW to the first data cell, so a close queued at the start is taken there.
TEST_F(EndedEarly, ACloseWhileTheDataTextIsBuiltEndsTheProgramAndLeavesTheApplicationUnseen) {
    Program program;
    ASSERT_TRUE(program.waitForWindow());
    auto before = serverProcessIds();
    program.postClick();
    DWORD server = waitForNewServer(before);
    ASSERT_NE(server, 0u);
    program.postClose();

    EXPECT_EQ(program.waitForExit(), 0u);
    EXPECT_FALSE(fileExists(outputFile));
    EXPECT_FALSE(fileExists(errorLogPath()));
    EXPECT_TRUE(visibleSheetWindows().empty());
    EXPECT_THAT(serverProcessIds(), testing::Contains(server));
}

TEST_F(EndedEarly, WithoutTheFolderTheSaveEndsInTheErrorReportAndWritesNothing) {
    const char* const away = "c:\\temp-away-e2e";
    RemoveDirectoryA(away);
    ASSERT_TRUE(MoveFileA("c:\\temp", away));
    struct PutBack {
        const char* away;
        ~PutBack() { EXPECT_TRUE(MoveFileA(away, "c:\\temp")); }
    } putBack{away};

    Program program;
    std::string report = errorReportOfAPress(program);
    EXPECT_THAT(report, HasSubstr("SAVEAS"));
    EXPECT_THAT(report, HasSubstr("Called from TEXCEL:END("));
    EXPECT_EQ(program.waitForExit(), 1u);
    EXPECT_FALSE(fileExists("c:\\temp"));
    EXPECT_FALSE(fileExists(std::string(away) + "\\demo.htm"));
    // The application stays running with its sheet, unseen.
    EXPECT_TRUE(visibleSheetWindows().empty());
    EXPECT_FALSE(serverProcessIds().empty());
}

// Another program writing the clipboard every few milliseconds while the export pastes: every
// run either saves exactly the sheet of an export without it, or ends in the error report and
// saves nothing. The applications of the runs that end in the report stay running unseen.
TEST_F(EndedEarly, AnotherProgramWritingTheClipboardNeverGetsItsTextSaved) {
    auto closeVisibleSheets = [] {
        for (HWND h : visibleSheetWindows()) PostMessageA(h, WM_CLOSE, 0, 0);
    };
    std::string clean;
    {
        Program program;
        ASSERT_TRUE(program.waitForWindow());
        program.postClick();
        HWND box = program.waitForBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(dismiss(box).text, boxText);
        clean = readFile(outputFile);
        program.postClose();
        EXPECT_EQ(program.waitForExit(), 0u);
        closeVisibleSheets();
    }
    ASSERT_NE(clean.find("Number"), std::string::npos);

    int saved = 0, reported = 0;
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        DeleteFileA(outputFile);
        DeleteFileA(errorLogPath().c_str());
        Program program;
        ASSERT_TRUE(program.waitForWindow());
        HWND box;
        {
            ClipboardIntruder intruder;
            program.postClick();
            box = program.waitForBox();
            EXPECT_GT(intruder.writes(), 0);
        }
        ASSERT_TRUE(box);
        SeenBox seen = dismiss(box);
        if (seen.title == "Program Error") {
            ++reported;
            EXPECT_THAT(seen.text, HasSubstr("Error TEXCEL/4  Another program changed the clipboard "
                                             "during the paste: COPYCLIPBOARD"));
            EXPECT_EQ(program.waitForExit(), 1u);
            EXPECT_FALSE(fileExists(outputFile));
        } else {
            ++saved;
            EXPECT_EQ(seen.text, boxText);
            EXPECT_TRUE(readFile(outputFile) == clean) << "the saved sheet is not the export's";
            program.postClose();
            EXPECT_EQ(program.waitForExit(), 0u);
            closeVisibleSheets();
        }
    }
    std::cout << "with the clipboard written every 2 to 5 ms: " << saved << " saved, " << reported
              << " error reports\n";
}

// A server that stops answering in the middle of GENERA: the call that waits for it is given up
// after the bound (EXCELDEMO_CALL_TIMEOUT_MS, 3 s here) and the export ends in the error report,
// naming the member, with nothing saved. The server is resumed after, by its id, and lives on
// with the application that the program left; the next test ends it.
TEST_F(EndedEarly, AServerThatStopsAnsweringEndsInTheErrorReportWithinTheBound) {
    Program program;
    DWORD server = pressAndWaitForGenera(program);
    ASSERT_NE(server, 0u);
    suspendProcess(server, true);
    struct Resume {
        DWORD server;
        ~Resume() { suspendProcess(server, false); }
    } resume{server};

    HWND box = program.waitForBox(30s);
    ASSERT_TRUE(box) << "no error report";
    SeenBox seen = dismiss(box);
    EXPECT_EQ(seen.title, "Program Error");
    EXPECT_THAT(seen.text.substr(0, seen.text.find('\n')),
                MatchesRegex("Error Excel\\.Application\\S*/-1  No answer from the application "
                             "within 3 s: _?\\w+"));
    EXPECT_THAT(seen.text, HasSubstr("Called from TEXCEL:"));
    EXPECT_EQ(program.waitForExit(), 1u);
    EXPECT_FALSE(fileExists(outputFile));
}

TEST_F(EndedEarly, AServerKilledInTheMiddleOfAnExportEndsInTheErrorReportWithoutAHang) {
    Program program;
    DWORD server = pressAndWaitForGenera(program);
    ASSERT_NE(server, 0u);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, server);
    ASSERT_TRUE(process);
    TerminateProcess(process, 9);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);

    HWND box = program.waitForBox(60s);
    ASSERT_TRUE(box) << "no error report";
    SeenBox seen = dismiss(box);
    EXPECT_EQ(seen.title, "Program Error");
    EXPECT_EQ(program.waitForExit(), 1u);
    EXPECT_FALSE(fileExists(outputFile));
}

}  // namespace
}  // namespace e2e
