/*
 * Converts between texts in the ANSI code page and wide strings, each time asking Win32 for the
 * size first and then filling a buffer of that size. A BSTR is built from the widened text, and
 * the clipboard is opened with retries.
 */
#include "server/Com.h"

namespace server {

Bstr::Bstr(std::string_view ansi) {
    std::wstring wide = widen(ansi);
    b_ = SysAllocStringLen(wide.data(), UINT(wide.size()));
}

ClipboardScope::ClipboardScope() {
    // Up to 50 tries, 20 ms apart. If all of them fail, open_ stays false and the destructor
    // closes nothing.
    for (int attempt = 0; attempt < 50 && !open_; ++attempt) {
        open_ = OpenClipboard(nullptr) != FALSE;
        if (!open_) Sleep(20);
    }
}

std::string narrow(const wchar_t* text, int length) {
    if (!text || length == 0) return {};
    int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    // A failed size query returns 0 and gives an empty string.
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), n, nullptr, nullptr);
    // With length -1 the count includes the terminating NUL, so it is dropped here.
    if (length < 0 && !out.empty()) out.pop_back();  // the terminating NUL
    return out;
}

std::string fromBstr(BSTR text) { return text ? narrow(text, int(SysStringLen(text))) : std::string(); }

std::wstring widen(std::string_view ansi) {
    if (ansi.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), out.data(), n);
    return out;
}

}  // namespace server
