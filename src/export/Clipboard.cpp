#include "export/TEXCEL.h"

#include "base/Owner.h"

#include <windows.h>

#include <cstring>

namespace texcel {

namespace {

// A global memory block that is ours until the clipboard takes it (release()).
struct FreeGlobal {
    void operator()(HGLOBAL block) const { GlobalFree(block); }
};
using GlobalBlock = base::Owner<HGLOBAL, FreeGlobal>;

// The clipboard, open for the scope's life. Another program may hold it open for a moment
// (clipboard managers, a paste in progress): opening is retried for about half a second before
// giving up. The retries only sleep; they dispatch nothing.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner) {
        constexpr DWORD retryFor = 500, pause = 10;
        const ULONGLONG deadline = GetTickCount64() + retryFor;
        for (;;) {
            if (OpenClipboard(owner)) {
                open_ = true;
                return;
            }
            error_ = GetLastError();
            if (GetTickCount64() >= deadline) return;
            Sleep(pause);
        }
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    ~OpenClipboardScope() {
        if (open_) CloseClipboard();
    }

    explicit operator bool() const { return open_; }
    DWORD error() const { return error_; }

private:
    bool open_ = false;
    DWORD error_ = 0;
};

ClipboardResult failed(int step, DWORD osCode) {
    ClipboardResult r;
    r.failedStep = step;
    r.osCode = osCode;
    return r;
}

// The sequence number that the clipboard has while it holds exactly these bytes as CF_TEXT, or
// 0 when it holds anything else. Closing the clipboard after a placement changes the number
// (Wine counts the formats it adds), so the number is read after the close; another program
// may have placed its own text in between, which is why the text is read back. Reading leaves
// the number as it is: the same number before and after the read means the text was there.
unsigned long sequenceHolding(const char* bytes, std::size_t n) {
    const DWORD before = GetClipboardSequenceNumber();
    bool same = false;
    {
        OpenClipboardScope clipboard(nullptr);
        if (!clipboard) return 0;
        HANDLE h = GetClipboardData(CF_TEXT);
        const char* held = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
        if (held) {
            same = GlobalSize(h) > n && std::memcmp(held, bytes, n) == 0 && held[n] == '\0';
            GlobalUnlock(h);
        }
    }
    return same && GetClipboardSequenceNumber() == before ? before : 0;
}

}  // namespace

ClipboardResult COPYCLIPBOARD(const std::string& cText) {
    // CF_TEXT ends at its first NUL: that is as much of the text as can be placed.
    const std::size_t n = std::strlen(cText.c_str());
    {
        OpenClipboardScope clipboard(GetActiveWindow());
        if (!clipboard) return failed(ClipboardError::busySubCode, clipboard.error());
        EmptyClipboard();

        GlobalBlock block(GlobalAlloc(GMEM_DDESHARE, n + 1));
        if (!block) return failed(ClipboardError::memorySubCode, GetLastError());
        void* bytes = GlobalLock(block.get());
        if (!bytes) return failed(ClipboardError::memorySubCode, GetLastError());
        std::memcpy(bytes, cText.data(), n);
        static_cast<char*>(bytes)[n] = '\0';
        GlobalUnlock(block.get());

        if (!SetClipboardData(CF_TEXT, block.get()))
            return failed(ClipboardError::refusedSubCode, GetLastError());
        block.release();
    }
    ClipboardResult placed;
    placed.placed = true;
    placed.sequence = sequenceHolding(cText.c_str(), n);
    return placed;
}

bool stillOnClipboard(const ClipboardResult& placed) {
    return placed.sequence != 0 && GetClipboardSequenceNumber() == placed.sequence;
}

}  // namespace texcel
