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

}  // namespace

ClipboardResult COPYCLIPBOARD(const std::string& cText) {
    // CF_TEXT ends at its first NUL: that is as much of the text as can be placed.
    const std::size_t n = std::strlen(cText.c_str());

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
    ClipboardResult placed;
    placed.placed = true;
    return placed;
}

}  // namespace texcel
