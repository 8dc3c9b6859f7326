// sheetserver.exe: the stand-in spreadsheet application, a local COM server registered as
// "Excel.Application". Started by COM with -Embedding; /regserver and /unregserver register
// and remove it. As a server it prints nothing: its standard handles go to NUL.

#include "server/Lifetime.h"
#include "server/Objects.h"
#include "server/Registration.h"

#include <objbase.h>

#include <atomic>
#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace server;

// Exit codes for /regserver and /unregserver.
constexpr int kOk = 0, kFailed = 1, kBadCommand = 2, kRefused = 3;

// Lives as long as the process. COM tells it of every client that holds it (a strong
// connection): such a client is on its way to a creation, and the server must not end under it.
class ClassFactory final : public IClassFactory, public IExternalConnection {
public:
    explicit ClassFactory(Lifetime& life) : life_(life) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        if (riid == IID_IExternalConnection) {
            *out = static_cast<IExternalConnection*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts that matter are the applications, the locks and the connections.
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
    STDMETHODIMP_(DWORD) AddConnection(DWORD kind, DWORD) override {
        if (!(kind & EXTCONN_STRONG)) return 0;
        life_.factoryConnected();
        return DWORD(++connections_);
    }
    STDMETHODIMP_(DWORD) ReleaseConnection(DWORD kind, DWORD, BOOL) override {
        if (!(kind & EXTCONN_STRONG)) return 0;
        // A release without its connection must not take an application's place in the count.
        long c = connections_.load();
        while (c > 0)
            if (connections_.compare_exchange_weak(c, c - 1)) {
                life_.factoryReleased();
                return DWORD(c - 1);
            }
        return 0;
    }

private:
    Lifetime& life_;
    std::atomic<long> connections_{0};
};

// Sees every call that reaches the apartment before COM dispatches it: while the server is on its
// way out, one is a client that was handed the class object just before it was withdrawn.
class CallWatch final : public IMessageFilter {
public:
    explicit CallWatch(Lifetime& life) : life_(life) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMessageFilter) {
            *out = static_cast<IMessageFilter*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(DWORD) HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
        life_.callArrived();
        return SERVERCALL_ISHANDLED;
    }
    STDMETHODIMP_(DWORD) RetryRejectedCall(HTASK, DWORD, DWORD) override { return DWORD(-1); }
    STDMETHODIMP_(DWORD) MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }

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
        CallWatch watch(life);
        CoRegisterMessageFilter(&watch, nullptr);
        if (!life.serve(static_cast<IClassFactory*>(&factory))) {
            rc = kFailed;
        } else {
            // A server that COM started but no client reached ends on its own.
            life.after(60'000, [&life] {
                if (!life.anyApplicationMade()) life.endIfIdle();
            });
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
                if (life.runLater(msg)) continue;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            life.revoke();  // if the loop ended otherwise
        }
    }
    // No CoUninitialize: under Wine it can wait for good on the RPC thread, which may still
    // hold a late call from a client (a release) for this apartment. The class object is
    // revoked and no application is left, so the process simply ends.
    ExitProcess(UINT(rc));
}

// For /regserver: a windowed program has no console, but whoever ran it may have given it a
// standard error (a log, a pipe).
void tell(const std::string& text) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (!err || err == INVALID_HANDLE_VALUE || text.empty()) return;
    std::string line = "sheetserver: " + text + "\r\n";
    DWORD written = 0;
    WriteFile(err, line.data(), DWORD(line.size()), &written, nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    auto args = arguments(commandLine ? commandLine : "");
    auto is = [&](const char* a) {
        return !args.empty() && (args[0] == std::string("/") + a || args[0] == std::string("-") + a);
    };
    if (is("regserver")) {
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return kFailed;
        std::string why;
        RegisterResult result = registerServer(path, why);
        tell(why);
        switch (result) {
        case RegisterResult::Done: return kOk;
        case RegisterResult::Refused: return kRefused;
        case RegisterResult::Failed: return kFailed;
        }
    }
    if (is("unregserver")) return unregisterServer() == RegisterResult::Done ? kOk : kFailed;
    if (is("embedding") || is("automation")) {
        redirectStandardHandles();
        serve();
    }
    return kBadCommand;
}
