// The program's window and its export action in this process: the window is defined as MAIN
// defines it (once: a process has one main window), presses arrive through the message queue,
// and a recording fake stands where the spreadsheet application would be.

#include "app/Main.h"
#include "base/NumberText.h"
#include "kit/Internals.h"
#include "kit/Kit.h"

#include "BoxWatcher.h"
#include "RecordingDispatch.h"
#include "export/ExportTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

namespace {

using base::Value;
using testing_support::FakeDispatch;
using testing_support::FakeServer;
using testing_support::RecordedCall;
using testing_support::RecordingLog;

// The data text of rows of texts: every cell followed by a tab, every row by CR LF.
std::string dataTextOf(const Value& rows) {
    std::string text;
    for (const Value& row : *rows.list()) {
        for (const Value& cell : *row.list()) text += cell.text() + "\t";
        text += "\r\n";
    }
    return text;
}

class ExportAction : public testing::Test {
protected:
    static void SetUpTestSuite() {
        kit::initialize();
        app::prepareMain(action);
        main = kit::detail::windowHandle("main");
        grid = kit::detail::controlHandle("main", "grid_1");
        button = kit::detail::controlHandle("main", "button_1");
        kit::detail::showWindows({"main"});
    }

    // Each new application is a fake that answers any name; its active sheet notes the
    // clipboard's text at every paste and then runs onPaste.
    void SetUp() override {
        server = std::make_unique<FakeServer>(log, [this](RecordingLog& l) {
            FakeDispatch* app = FakeDispatch::create(l, "app");
            app->answerAnyName();
            app->member("ACTIVESHEET").returnsNew("sheet", [this](FakeDispatch& sheet) {
                sheet.answerAnyName();
                sheet.member("PASTE").answers([this](const RecordedCall&, VARIANT*) {
                    // The clipboard's text without the NUL that ends it.
                    std::string text = export_tests::clipboardText();
                    if (!text.empty() && text.back() == '\0') text.pop_back();
                    pastes.push_back(text);
                    if (onPaste) onPaste(pastes.size());
                    return S_OK;
                });
            });
            return app;
        });
    }
    void TearDown() override { server.reset(); }

    // A click of the button, queued as the system queues it.
    static void postClick() {
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }

    // Dispatches what is queued: the clicks, and through them whole exports.
    static void run() { kit::PROCESSMESSAGES(); }

    std::size_t created() const {
        return std::count_if(log.calls.begin(), log.calls.end(),
                             [](const RecordedCall& c) { return c.kind == RecordedCall::Kind::Create; });
    }
    bool sent(const std::string& text) const {
        auto all = log.invokes();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    static inline app::ExportAction action;
    static inline HWND main, grid, button;

    RecordingLog log;  // first: it outlives every fake
    std::unique_ptr<FakeServer> server;
    std::vector<std::string> pastes;
    std::function<void(std::size_t)> onPaste;
    testing_support::BoxDismisser dismisser;
};

const std::string headerLine = "Code\tNumber\t";

// Whole texts compared without printing them: the data text of 500 rows is 16 KB.
testing::AssertionResult sameTexts(const std::vector<std::string>& got,
                                   const std::vector<std::string>& expected) {
    if (got == expected) return testing::AssertionSuccess();
    auto result = testing::AssertionFailure() << got.size() << " pastes, " << expected.size()
                                              << " expected";
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
        if (got[i] != expected[i])
            result << "; paste " << i + 1 << " differs: " << got[i].size() << " bytes, starting "
                   << testing::PrintToString(got[i].substr(0, 40));
    return result;
}

TEST_F(ExportAction, APressExportsTheGridAndNamesTheFileInABox) {
    postClick();
    run();

    EXPECT_EQ(created(), 1u);
    // The read-back handed the grid's 500 rows to the export unchanged.
    const std::string data = dataTextOf(app::generateRows(500));
    EXPECT_TRUE(sameTexts(pastes, {headerLine, data}));
    // The places that depend on the number of rows (500) and of headers (2).
    for (const char* call : {
             "sheet.NAME put(BSTR:\"New\")",
             "sheet.RANGE method(BSTR:\"A1:B1\")",    // the font
             "sheet.RANGE method(BSTR:\"A1:B501\")",  // the borders
             "sheet.CELLS method(I4:505,I4:1)",
             "cells.VALUE put(BSTR:\"=SUMA(A2:A502)\")",
             "cells.VALUE put(BSTR:\"=SUMA(B2:B502)\")",
             "add.SAVEAS method(BSTR:\"c:\\temp\\demo.htm\",I4:44,BOOL:0,BOOL:0)",
             "app.VISIBLE put(BOOL:-1)",
         })
        EXPECT_TRUE(sent(call)) << call;

    auto boxes = dismisser.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "See the document c:\\temp\\demo.htm");
    EXPECT_EQ(boxes[0].title, "");
    EXPECT_EQ(boxes[0].buttons, 1);
    EXPECT_FALSE(boxes[0].icon);
    EXPECT_TRUE(boxes[0].topmost);
    EXPECT_EQ(boxes[0].owner, main);

    // The export object went with the action, and with it every handle; nothing told the
    // application to quit.
    EXPECT_EQ(log.liveObjects(), 0u);
    EXPECT_FALSE(sent("app.QUIT method"));
    EXPECT_EQ(action.depth(), 0);
}

// A second press runs a whole export of its own inside the first, which then goes on as it
// would have without it: every paste gets the text that its own export put on the clipboard.
TEST_F(ExportAction, ASecondPressAtAPumpPointRunsAWholeExportInsideTheFirst) {
    const std::string data = dataTextOf(app::generateRows(500));
    struct Case {
        const char* when;
        bool atTheFirstPaste;  // else queued with the first press: taken during the read-back
        std::vector<std::string> pastes;
    };
    const Case cases[] = {
        {"during the read-back", false, {headerLine, data, headerLine, data}},
        // Queued at the header's paste, taken at the first pump of the data text.
        {"while the data text is built", true, {headerLine, headerLine, data, data}},
    };
    for (const Case& c : cases) {
        log.clear();
        pastes.clear();
        onPaste = [&](std::size_t count) {
            if (c.atTheFirstPaste && count == 1) postClick();
        };
        postClick();
        if (!c.atTheFirstPaste) postClick();
        run();
        onPaste = nullptr;

        EXPECT_EQ(created(), 2u) << c.when;
        EXPECT_TRUE(sameTexts(pastes, c.pastes)) << c.when;
        auto invokes = log.invokes();
        EXPECT_EQ(std::count(invokes.begin(), invokes.end(), "app.VISIBLE put(BOOL:-1)"), 2) << c.when;
        EXPECT_EQ(log.liveObjects(), 0u) << c.when;
    }
    EXPECT_EQ(dismisser.boxes().size(), 4u);
}

TEST_F(ExportAction, PressesBeyondSixteenNestedExportsAreIgnored) {
    // Every press is queued at once: each export takes the next one at its first pump, until
    // sixteen are running.
    for (int i = 0; i < 20; ++i) postClick();
    run();
    EXPECT_EQ(created(), std::size_t(app::ExportAction::maxDepth));
    EXPECT_EQ(dismisser.boxes().size(), std::size_t(app::ExportAction::maxDepth));
    EXPECT_EQ(log.liveObjects(), 0u);

    // Once they have ended, a press runs again.
    EXPECT_EQ(action.depth(), 0);
    postClick();
    run();
    EXPECT_EQ(created(), std::size_t(app::ExportAction::maxDepth) + 1);
}

// Last: it removes rows from the grid for good.
TEST_F(ExportAction, TheItemCountIsReadAgainBeforeEveryRow) {
    // Taken at the pump after the first row: the grid keeps three rows.
    postClick();
    for (int i = 3; i < 500; ++i) PostMessageA(grid, LVM_DELETEITEM, 3, 0);
    run();

    EXPECT_TRUE(sameTexts(pastes, {headerLine, dataTextOf(app::generateRows(3))}));
    for (const char* call : {
             "sheet.RANGE method(BSTR:\"A1:B4\")",
             "sheet.CELLS method(I4:8,I4:1)",
             "cells.VALUE put(BSTR:\"=SUMA(A2:A5)\")",
         })
        EXPECT_TRUE(sent(call)) << call;
}

}  // namespace
