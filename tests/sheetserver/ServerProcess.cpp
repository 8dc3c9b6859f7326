/*
 * Helpers that let tests drive the sheet server through COM from outside. serverProcesses and
 * waitForNoServer poll a process snapshot so that startApplication only creates the application
 * object once no earlier server is left. invoke makes one late-bound IDispatch call by name. The
 * v* helpers build its argument VARIANTs, and Outcome holds the result and turns it into text or a
 * number. setClipboardText places CF_TEXT on the clipboard for paste tests.
 */
#include "ServerProcess.h"

#include <objbase.h>
#include <tlhelp32.h>

#include <cstring>

namespace server_test {

namespace {
// Converts exactly `length` UTF-16 units to the ANSI code page in two passes: sizing, then
// filling. No terminator is counted, so the string holds exactly n characters. A failed conversion
// (n <= 0) gives an empty string.
std::string ansi(const wchar_t* text, int length) {
    int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}
}  // namespace

// Returns -1 when no snapshot can be taken, which callers can tell apart from a count of zero.
int serverProcesses() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int n = 0;
    // The executable name is compared without regard to case, so "SheetServer.EXE" also counts.
    for (BOOL ok = Process32First(snap, &entry); ok; ok = Process32Next(snap, &entry))
        if (_stricmp(entry.szExeFile, "sheetserver.exe") == 0) ++n;
    CloseHandle(snap);
    return n;
}

bool waitForNoServer(DWORD ms) {
    // Polls every 50 ms and checks once more after the deadline. With ms = 10000 that is 201
    // checks; with ms = 0 it is one check and no sleep. A result of -1 is not zero, so a failing
    // snapshot ends in false.
    for (DWORD waited = 0; ; waited += 50) {
        if (serverProcesses() == 0) return true;
        if (waited >= ms) return false;
        Sleep(50);
    }
}

IDispatch* startApplication() {
    // The wait's result is not checked: creation goes ahead even if an old server is still
    // running.
    waitForNoServer();
    CLSID clsid;
    IDispatch* app = nullptr;
    // If the ProgID cannot be resolved, or creation fails, the result stays nullptr.
    if (SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &clsid)))
        CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&app));
    return app;
}

bool setClipboardText(const std::string& text) {
    if (!OpenClipboard(nullptr)) return false;
    // EmptyClipboard makes this process the clipboard owner, which SetClipboardData needs.
    EmptyClipboard();
    // One extra byte holds the terminator that CF_TEXT requires.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    bool ok = false;
    if (block) {
        char* p = static_cast<char*>(GlobalLock(block));
        std::memcpy(p, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        // Once SetClipboardData succeeds the system owns the block; only a failed hand-over frees
        // it here.
        ok = SetClipboardData(CF_TEXT, block) != nullptr;
        if (!ok) GlobalFree(block);
    }
    CloseClipboard();
    return ok;
}

std::string Outcome::text() const {
    VARIANT v;
    VariantInit(&v);
    std::string out;
    // The English locale fixes how numbers and dates become text, e.g. 0.5 gives "0.5" whatever
    // the server's own language. A failed conversion leaves the result empty.
    if (SUCCEEDED(VariantChangeTypeEx(&v, const_cast<VARIANT*>(&result), kEnglish, 0, VT_BSTR)))
        out = ansi(v.bstrVal, int(SysStringLen(v.bstrVal)));
    VariantClear(&v);
    return out;
}

double Outcome::number() const {
    VARIANT v;
    VariantInit(&v);
    double d = -12345.678;  // a sentinel no test expects
    // A result that cannot be coerced to a double, such as the text "abc", leaves the sentinel in
    // place.
    if (SUCCEEDED(VariantChangeTypeEx(&v, const_cast<VARIANT*>(&result), kEnglish, 0, VT_R8))) d = v.dblVal;
    return d;
}

Outcome invoke(IDispatch* target, const wchar_t* member, WORD flags, std::vector<VARIANT> args,
               LCID lcid) {
    Outcome out;
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(member);
    out.hr = target->GetIDsOfNames(IID_NULL, &name, 1, lcid, &id);
    if (SUCCEEDED(out.hr)) {
        // IDispatch takes its arguments in last-to-first order, so callers list them first-first
        // and they are flipped here. The copy shares the same BSTRs and objects as args.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        // A property put must name its one value as DISPID_PROPERTYPUT, or Invoke refuses it.
        if (flags & DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &putId;
            params.cNamedArgs = 1;
        }
        EXCEPINFO excep{};
        out.hr = target->Invoke(id, IID_NULL, lcid, flags, &params, &out.result, &excep, &out.argErr);
        // The description is kept only for DISP_E_EXCEPTION; all three EXCEPINFO strings are freed
        // on every path, and SysFreeString ignores null.
        if (out.hr == DISP_E_EXCEPTION && excep.bstrDescription)
            out.description = ansi(excep.bstrDescription, int(SysStringLen(excep.bstrDescription)));
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
    }
    // invoke owns the argument VARIANTs, so each one is cleared here whether the lookup or the
    // call succeeded or not.
    for (auto& a : args) VariantClear(&a);
    return out;
}

VARIANT vInt(long v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT vNum(double v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}
VARIANT vBool(bool v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BOOL;
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}
VARIANT vText(const std::string& ansi) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    // Two passes: the first measures, then SysAllocStringLen reserves n wide characters plus a
    // terminator, and the second fills them.
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    x.bstrVal = SysAllocStringLen(nullptr, UINT(n));
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), x.bstrVal, n);
    return x;
}

}  // namespace server_test
