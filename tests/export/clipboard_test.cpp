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

TEST(CopyClipboard, WaitsForAHolderThatLetsGoSoon) {
    ASSERT_TRUE(texcel::COPYCLIPBOARD("old").placed);
    texcel::ClipboardResult r;
    {
        ClipboardHolder holder(100);
        ASSERT_TRUE(holder.held());
        r = texcel::COPYCLIPBOARD("new");
    }
    EXPECT_TRUE(r.placed);
    EXPECT_EQ(clipboardText(), "new\0"s);
}

TEST(CopyClipboard, ReportsAHolderThatKeepsItOpenAndChangesNothing) {
    ASSERT_TRUE(texcel::COPYCLIPBOARD("old").placed);
    texcel::ClipboardResult r;
    {
        ClipboardHolder holder(2000);
        ASSERT_TRUE(holder.held());
        r = texcel::COPYCLIPBOARD("new");
    }
    EXPECT_FALSE(r.placed);
    EXPECT_EQ(r.failedStep, texcel::ClipboardError::busySubCode);
    EXPECT_EQ(clipboardText(), "old\0"s);
}

}  // namespace
