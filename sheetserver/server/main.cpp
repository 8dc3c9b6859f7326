// sheetserver.exe: the stand-in spreadsheet application, a local COM server registered as
// "Excel.Application". Started by COM with -Embedding; /regserver and /unregserver register
// and remove it. It prints nothing: it is a windowed program and its standard handles go to NUL.

#include "server/Lifetime.h"
#include "server/Objects.h"
#include "server/Registration.h"

#include <objbase.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace server;

// Exit codes for /regserver and /unregserver.
constexpr int kOk = 0, kFailed = 1, kBadCommand = 2, kRefused = 3;

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(Lifetime& life) : life_(life) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives as long as the process: the counts that matter are the objects and the locks.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        try {
            // A new application for every start, as every start of the real one is.
            auto app = ComPtr<Application>::adopt(new Application(life_));
            return app->QueryInterface(riid, out);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) life_.lock();
        else life_.unlock();
        return S_OK;
    }

private:
    Lifetime& life_;
};

void redirectStandardHandles() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
        HANDLE old = GetStdHandle(which);
        SetStdHandle(which, nul);  // the process keeps the NUL handle to its end
        if (old && old != INVALID_HANDLE_VALUE) CloseHandle(old);
    }
}

std::vector<std::string> arguments(const char* commandLine) {
    std::vector<std::string> out;
    std::string current;
    for (const char* p = commandLine; ; ++p) {
        if (!*p || *p == ' ' || *p == '\t') {
            if (!current.empty()) out.push_back(current);
            current.clear();
            if (!*p) break;
        } else if (*p != '"') {
            current += char(std::tolower((unsigned char)*p));
        }
    }
    return out;
}

[[noreturn]] void serve() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) ExitProcess(kFailed);
    int rc = kOk;
    {
        Lifetime life(GetCurrentThreadId());
        ClassFactory factory(life);
        DWORD cookie = 0;
        if (FAILED(CoRegisterClassObject(CLSID_SheetServer, &factory, CLSCTX_LOCAL_SERVER,
                                         REGCLS_MULTIPLEUSE, &cookie))) {
            rc = kFailed;
        } else {
            life.setClassRegistration(cookie);
            // A server that COM started but no client reached ends on its own.
            UINT_PTR idleTimer = SetTimer(nullptr, 0, 60'000, nullptr);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
                if (life.runLater(msg)) continue;
                if (msg.hwnd == nullptr && msg.message == WM_TIMER && msg.wParam == idleTimer) {
                    KillTimer(nullptr, idleTimer);
                    if (!life.anyApplicationMade() && life.idle()) life.shutDown();
                    continue;
                }
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            life.shutDown();  // revokes, if the loop ended otherwise
        }
    }
    // No CoUninitialize: under Wine it can wait for good on the RPC thread, which may still
    // hold a late call from a client (a release) for this apartment. The class object is
    // revoked and no application is left, so the process simply ends.
    ExitProcess(UINT(rc));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    redirectStandardHandles();
    auto args = arguments(commandLine ? commandLine : "");
    auto is = [&](const char* a) {
        return !args.empty() && (args[0] == std::string("/") + a || args[0] == std::string("-") + a);
    };
    if (is("regserver")) {
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return kFailed;
        switch (registerServer(path)) {
        case RegisterResult::Done: return kOk;
        case RegisterResult::Refused: return kRefused;
        case RegisterResult::Failed: return kFailed;
        }
    }
    if (is("unregserver")) return unregisterServer() == RegisterResult::Done ? kOk : kFailed;
    if (is("embedding") || is("automation")) serve();
    return kBadCommand;
}
