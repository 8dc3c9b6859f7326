#pragma once
// What every whole-program test starts from and leaves behind: the folder c:\temp exists
// without the output file, no error log, no spreadsheet server running; at the end the sheet
// windows that the program left open are closed.

#include "Program.h"

#include <gtest/gtest.h>

namespace e2e {

class WholeProgram : public testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryA("c:\\temp", nullptr);
        DeleteFileA(outputFile);
        DeleteFileA(errorLogPath().c_str());
        ASSERT_TRUE(closeSheetWindows()) << "a spreadsheet server from before is still running";
    }
    void TearDown() override { closeSheetWindows(); }

    // Starts the program, presses the button and reads the box that the press ends in, which
    // must be the error report; empty text when none came.
    static std::string errorReportOfAPress(Program& program) {
        if (!program.waitForWindow()) return "";
        program.postClick();
        HWND box = program.waitForBox();
        if (!box) return "";
        kit_tests::SeenBox seen = program.dismiss(box);
        EXPECT_EQ(seen.title, "Program Error");
        return seen.text;
    }

    // Keeps the output file as it stands under `name` in the folder that the LibreOffice check
    // reads.
    static void keepSheet(const std::string& name) {
        std::string to = windowsPath(SHEETS_DIR "/" + name);
        EXPECT_TRUE(CopyFileA(outputFile, to.c_str(), FALSE)) << name;
    }
};

}  // namespace e2e
