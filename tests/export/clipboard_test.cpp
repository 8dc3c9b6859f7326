// COPYCLIPBOARD against the real clipboard: the bytes that it places, and what it does while
// another thread holds the clipboard open.

#include "export/TEXCEL.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace std::string_literals;

namespace {

// The CF_TEXT block on the clipboard, every byte of it up to its first NUL and that NUL; empty
// when the clipboard holds no text.
std::string clipboardText() {
    if (!OpenClipboard(nullptr)) return "<not opened>";
    std::string text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        SIZE_T size = GlobalSize(h);
        SIZE_T n = 0;
        while (n < size && p[n]) ++n;
        text.assign(p, n);
        if (n < size) text += '\0';
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

// Another thread that holds the clipboard open from its start until `holdFor` has passed, as
// another program would. It opens it with a window of its own: the clipboard lets an opener
// with the same owner window (here none) in.
class ClipboardHolder {
public:
    explicit ClipboardHolder(DWORD holdFor) : opened_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = std::thread([this, holdFor] {
            HWND owner = CreateWindowExA(0, "STATIC", "holder", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                         nullptr, nullptr, nullptr);
            held_ = owner && OpenClipboard(owner);
            SetEvent(opened_);
            Sleep(holdFor);
            if (held_) CloseClipboard();
            if (owner) DestroyWindow(owner);
        });
        WaitForSingleObject(opened_, INFINITE);
    }
    bool held() const { return held_; }
    ~ClipboardHolder() {
        thread_.join();
        CloseHandle(opened_);
    }

private:
    HANDLE opened_;
    bool held_ = false;
    std::thread thread_;
};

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
