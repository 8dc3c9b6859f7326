// The ways an export can end early, each leaving the spreadsheet application it started
// running unseen (its client ended without letting it go). They run in this order, after every
// other test: the applications live on in one server process, which the last test kills in the
// middle of an export, and a killed server leaves a stale registration behind until the Wine
// session restarts (the e2e_restart_session step that follows).

#include "Fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace e2e {
namespace {

using testing::HasSubstr;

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

TEST_F(EndedEarly, AServerKilledInTheMiddleOfAnExportEndsInTheErrorReportWithoutAHang) {
    Program program;
    ASSERT_TRUE(program.waitForWindow());
    auto before = serverProcessIds();
    DWORD clipboard = GetClipboardSequenceNumber();
    program.postClick();
    DWORD server = before.empty() ? waitForNewServer(before) : before.front();
    ASSERT_NE(server, 0u);
    // The header line on the clipboard: the application has been started and has taken its
    // first calls; the export is in GENERA.
    auto until = std::chrono::steady_clock::now() + 30s;
    while (GetClipboardSequenceNumber() == clipboard && std::chrono::steady_clock::now() < until) Sleep(1);
    ASSERT_NE(GetClipboardSequenceNumber(), clipboard);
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
