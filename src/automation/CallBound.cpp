#include "automation/CallBound.h"

#include "base/RuntimeError.h"

#include <windows.h>
#include <ole2.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace automation {

namespace {

constexpr unsigned long kDefaultBoundMs = 60000;
// How often the watchdog wakes the waiting thread again once the bound is reached, should the
// first message not have reached the filter.
constexpr unsigned long kRewakeMs = 250;

std::string boundText(unsigned long ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

unsigned long callBoundMs() {
    char text[32] = {};
    DWORD n = GetEnvironmentVariableA("EXCELDEMO_CALL_TIMEOUT_MS", text, sizeof text);
    if (n == 0 || n >= sizeof text) return kDefaultBoundMs;
    char* end = nullptr;
    unsigned long ms = std::strtoul(text, &end, 10);
    return *end == '\0' && ms > 0 && text[0] != '-' ? ms : kDefaultBoundMs;
}

thread_local CallBound::State* tState = nullptr;

struct CallBound::State final : IMessageFilter {
    const unsigned long boundMs;
    HWND wake = nullptr;  // a message-only window of the waiting thread
    IMessageFilter* previous = nullptr;
    bool started = false;

    // Set and read on the program's thread only.
    PendingCall* pending = nullptr;
    ULONGLONG pendingSince = 0;

    // Shared with the watchdog.
    std::mutex mutex;
    std::condition_variable changed;
    unsigned long long generation = 0;  // counts the calls begun, so that each is told apart
    bool waiting = false;
    bool stop = false;
    std::thread watchdog;

    explicit State(unsigned long ms) : boundMs(ms) {}

    // The wake window, the filter and the watchdog, made at the first call that waits: a
    // program that never calls the application pays nothing for them, and its start neither.
    // Before that call nothing of the application's can call in, so the filter, which handles
    // incoming and rejected calls as without one, changes nothing by coming late.
    void start() {
        if (started) return;
        started = true;
        wake = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        CoRegisterMessageFilter(this, &previous);
        watchdog = std::thread([this] { watch(); });
    }

    void begin(PendingCall* call) {
        start();
        pending = call;
        pendingSince = GetTickCount64();
        std::lock_guard<std::mutex> lock(mutex);
        ++generation;
        waiting = true;
        changed.notify_all();
    }
    void end(PendingCall* outer) {
        pending = outer;
        std::lock_guard<std::mutex> lock(mutex);
        ++generation;
        waiting = outer != nullptr;
        if (outer) pendingSince = GetTickCount64();  // the outer call's wait starts over
        changed.notify_all();
    }

    void watch() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            if (!waiting) {
                changed.wait(lock);
                continue;
            }
            const unsigned long long call = generation;
            unsigned long wait = boundMs;
            while (!stop && generation == call) {
                if (changed.wait_for(lock, std::chrono::milliseconds(wait)) == std::cv_status::timeout &&
                    generation == call) {
                    // Processed inside the wait; it leaves nothing in the queue.
                    SendNotifyMessageA(wake, WM_NULL, 0, 0);
                    wait = kRewakeMs;
                }
            }
        }
    }

    // IMessageFilter; the object lives as long as the CallBound, so it does not count references.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMessageFilter)) {
            *out = static_cast<IMessageFilter*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
        return SERVERCALL_ISHANDLED;
    }
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override {
        return DWORD(-1);  // as without a filter: a rejected call fails at once
    }
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override {
        if (pending && GetTickCount64() - pendingSince >= boundMs) {
            const PendingCall* hung = pending;
            pending = nullptr;
            // The program's handler, the error report, ends the program here.
            base::raise({.subsystem = hung->object,
                         .genCode = base::ErrorCodes::Automation,
                         .subCode = -1,
                         .description = "No answer from the application within " + boundText(boundMs),
                         .operation = hung->operation});
        }
        return PENDINGMSG_WAITDEFPROCESS;
    }
};

CallBound::CallBound(unsigned long boundMs) : state_(std::make_unique<State>(boundMs)) {
    tState = state_.get();
}

CallBound::~CallBound() {
    tState = nullptr;
    if (!state_->started) return;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stop = true;
        state_->changed.notify_all();
    }
    state_->watchdog.join();
    IMessageFilter* ours = nullptr;
    CoRegisterMessageFilter(state_->previous, &ours);
    if (state_->previous) state_->previous->Release();
    if (state_->wake) DestroyWindow(state_->wake);
}

PendingCall::PendingCall(const std::string& object_, const std::string& operation_)
    : object(object_), operation(operation_), state_(tState), outer_(state_ ? state_->pending : nullptr) {
    if (state_) state_->begin(this);
}

PendingCall::~PendingCall() {
    if (state_) state_->end(outer_);
}

}  // namespace automation
