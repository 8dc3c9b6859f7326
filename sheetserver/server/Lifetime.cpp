#include "server/Lifetime.h"

#include "server/Registration.h"

#include <objbase.h>

#include <memory>

namespace server {

namespace {
constexpr UINT kRunLater = WM_APP + 0x51;
constexpr UINT kMaybeEnd = WM_APP + 0x52;
// How long a client that COM handed the class object just before it was withdrawn may take to
// reach the server: under load, a good deal more than the millisecond it takes at rest.
constexpr unsigned kLateClientMs = 300;
}

bool Lifetime::serve(IUnknown* factory) {
    factory_ = factory;
    return offer();
}

bool Lifetime::offer() {
    if (cookie_) return true;
    if (SUCCEEDED(CoRegisterClassObject(CLSID_SheetServer, factory_, CLSCTX_LOCAL_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie_)))
        return true;
    cookie_ = 0;
    return false;
}

void Lifetime::release() {
    if (--count_ == 0) PostThreadMessageA(thread_, kMaybeEnd, 0, 0);
}

void Lifetime::revoke() {
    if (cookie_) {
        CoRevokeClassObject(cookie_);
        cookie_ = 0;
    }
}

void Lifetime::endIfIdle() {
    if (!idle() || ending_) return;
    // COM may have handed the class object to a client a moment ago, which has yet to reach
    // us. Withdrawn first, no new client gets it; then the server waits long enough for such a
    // client to arrive, and ends only if none did and nothing runs.
    ending_ = true;
    madeBeforeEnd_ = made_;
    revoke();
    unsigned attempt = ++endAttempt_;
    after(kLateClientMs, [this, attempt] {
        if (ending_ && attempt == endAttempt_) finishEnd();
    });
}

void Lifetime::callArrived() {
    if (!ending_) return;
    // A client reached the server after all: offer the class object again before COM
    // dispatches its call, which may be the look-up of that very class object.
    ending_ = false;
    offer();
    PostThreadMessageA(thread_, kMaybeEnd, 0, 0);  // it may have been only a late release
}

void Lifetime::finishEnd() {
    ending_ = false;
    if (idle() && made_ == madeBeforeEnd_) {
        PostThreadMessageA(thread_, WM_QUIT, 0, 0);
        return;
    }
    offer();
    if (idle()) PostThreadMessageA(thread_, kMaybeEnd, 0, 0);
}

void Lifetime::later(std::function<void()> work) {
    auto task = std::make_unique<std::function<void()>>(std::move(work));
    if (PostThreadMessageA(thread_, kRunLater, 0, reinterpret_cast<LPARAM>(task.get())))
        task.release();  // the message owns it now
}

void Lifetime::after(unsigned ms, std::function<void()> work) {
    UINT_PTR id = SetTimer(nullptr, 0, ms, nullptr);
    if (id) timers_[id] = std::move(work);
}

bool Lifetime::runLater(const MSG& msg) {
    if (msg.hwnd != nullptr) return false;
    if (msg.message == WM_TIMER) {
        auto it = timers_.find(msg.wParam);
        if (it == timers_.end()) return false;
        KillTimer(nullptr, msg.wParam);
        std::function<void()> work = std::move(it->second);
        timers_.erase(it);
        try {
            work();
        } catch (...) {
        }
        return true;
    }
    if (msg.message == kMaybeEnd) {
        endIfIdle();
        return true;
    }
    if (msg.message != kRunLater) return false;
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(msg.lParam));
    try {
        (*task)();
    } catch (...) {
        // Deferred work is cleanup; nothing is left to tell about a failure in it.
    }
    return true;
}

}  // namespace server
