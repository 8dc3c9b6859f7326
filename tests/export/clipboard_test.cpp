// COPYCLIPBOARD against the real clipboard: the bytes that it places, and what it does while
// another thread holds the clipboard open.

#include "export/TEXCEL.h"

#include "ExportTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

using export_tests::ClipboardHolder;
using export_tests::clipboardText;

TEST(CopyClipboard, PlacesTheBytesAndOneNul) {
    const struct {
        std::string text;
        std::string placed;
    } cases[] = {
        {"Code\tNumber\t", "Code\tNumber\t\0"s},
        {"", "\0"s},  // the empty text: a block of one NUL byte
        {"         2\t         3\t         4\t\r\n", "         2\t         3\t         4\t\r\n\0"s},
        {"caf\xe9 \x80", "caf\xe9 \x80\0"s},  // ANSI bytes unchanged
        {"before\0after"s, "before\0"s},    // CF_TEXT ends at the first NUL
    };
    for (const auto& c : cases) {
        texcel::ClipboardResult r = texcel::COPYCLIPBOARD(c.text);
        EXPECT_TRUE(r.placed);
        EXPECT_EQ(clipboardText(), c.placed);
    }
}

// Another program holding the clipboard for a moment is waited for; one that keeps it open is
// reported, and the clipboard keeps what it held.
TEST(CopyClipboard, WhileAnotherProgramHoldsItOpen) {
    const struct {
        DWORD holdFor;
        bool placed;
        int failedStep;
        std::string content;
    } cases[] = {
        {100, true, 0, "new\0"s},
        {2000, false, texcel::ClipboardError::busySubCode, "old\0"s},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(texcel::COPYCLIPBOARD("old").placed);
        texcel::ClipboardResult r;
        {
            ClipboardHolder holder(c.holdFor);
            ASSERT_TRUE(holder.held());
            r = texcel::COPYCLIPBOARD("new");
        }
        EXPECT_EQ(r.placed, c.placed) << c.holdFor;
        EXPECT_EQ(r.failedStep, c.failedStep) << c.holdFor;
        EXPECT_EQ(clipboardText(), c.content) << c.holdFor;
    }
}

}  // namespace
