#pragma once
// Helpers for tests that drive the real sheetserver.exe through COM: starting an application in
// a server of a known language, raw IDispatch calls with an explicit locale, the clipboard, and
// watching the server process come and go.

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace server_test {

constexpr LCID kEnglish = 0x0409;
constexpr LCID kSpanish = 0x0C0A;

// The number of sheetserver.exe processes running.
int serverProcesses();
// Waits up to `ms` for no sheetserver.exe to run; true when none does.
bool waitForNoServer(DWORD ms = 10000);

// CoCreateInstance of "Excel.Application" in a new server process. Under Wine the server
// that a client starts inherits that client's Unix environment, so its system locale follows
// the LANG / LC_ALL that the test program was started with; waiting for every earlier server
// to end first makes the application land in a server of that language.
IDispatch* startApplication();

// Puts text on the clipboard as CF_TEXT.
bool setClipboardText(const std::string& text);

// One raw Invoke by name, arguments first first. On failure gives the HRESULT and, for
// DISP_E_EXCEPTION, the description.
struct Outcome {
    HRESULT hr = S_OK;
    std::string description;
    UINT argErr = 0xdeadbeef;
    VARIANT result;
    Outcome() { VariantInit(&result); }
    Outcome(Outcome&& o) noexcept : hr(o.hr), description(std::move(o.description)), argErr(o.argErr), result(o.result) {
        VariantInit(&o.result);
    }
    Outcome(const Outcome&) = delete;
    ~Outcome() { VariantClear(&result); }
    IDispatch* object() const { return result.vt == VT_DISPATCH ? result.pdispVal : nullptr; }
    std::string text() const;
    double number() const;
};

Outcome invoke(IDispatch* target, const wchar_t* member, WORD flags, std::vector<VARIANT> args,
               LCID lcid = kEnglish);

VARIANT vInt(long v);
VARIANT vNum(double v);
VARIANT vBool(bool v);
VARIANT vText(const std::string& ansi);  // the caller's VARIANT owns a BSTR: invoke clears it

}  // namespace server_test
