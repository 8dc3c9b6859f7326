#pragma once
// What every whole-program test starts from and leaves behind: the folder c:\temp exists
// without the output file, no error log, no spreadsheet server running; at the end the sheet
// windows that the program left open are closed and the error log it wrote is gone.

#include "Program.h"

#include <gtest/gtest.h>

#include <optional>

namespace e2e {

class WholeProgram : public testing::Test {
protected:
    // The tests leave the error log of the program in the build as they found it: a later
    // tools/run would append its report to theirs.
    static void SetUpTestSuite() { buildLogBefore = fileText(buildErrorLogPath()); }
    static void TearDownTestSuite() {
        EXPECT_EQ(fileText(buildErrorLogPath()), buildLogBefore) << buildErrorLogPath();
    }

    void SetUp() override {
        CreateDirectoryA("c:\\temp", nullptr);
        DeleteFileA(outputFile);
        DeleteFileA(errorLogPath().c_str());
        ASSERT_TRUE(closeSheetWindows()) << "a spreadsheet server from before is still running";
    }
    void TearDown() override {
        closeSheetWindows();
        DeleteFileA(errorLogPath().c_str());
    }

    // Starts the program, presses the button and reads the box that the press ends in, which
    // must be the error report; empty text when none came.
    static std::string errorReportOfAPress(Program& program) {
        if (!program.waitForWindow()) return "";
        program.postClick();
        HWND box = program.waitForBox();
        if (!box) return "";
        SeenBox seen = dismiss(box);
        EXPECT_EQ(seen.title, "Program Error");
        return seen.text;
    }

    // Keeps the output file as it stands under `name` in the folder that the LibreOffice check
    // reads.
    static void keepSheet(const std::string& name) {
        std::string to = windowsPath(SHEETS_DIR "/" + name);
        EXPECT_TRUE(CopyFileA(outputFile, to.c_str(), FALSE)) << name;
    }

private:
    static std::optional<std::string> fileText(const std::string& path) {
        if (!fileExists(path)) return std::nullopt;
        return readFile(path);
    }
    static inline std::optional<std::string> buildLogBefore;
};

}  // namespace e2e
