#include "server/Lifetime.h"

#include <objbase.h>

#include <memory>

namespace server {

namespace {
constexpr UINT kRunLater = WM_APP + 0x51;
constexpr UINT kMaybeShutDown = WM_APP + 0x52;
}

void Lifetime::release() {
    if (--count_ == 0) PostThreadMessageA(thread_, kMaybeShutDown, 0, 0);
}

void Lifetime::shutDown() {
    if (cookie_) {
        CoRevokeClassObject(cookie_);
        cookie_ = 0;
    }
    PostThreadMessageA(thread_, WM_QUIT, 0, 0);
}

void Lifetime::later(std::function<void()> work) {
    auto task = std::make_unique<std::function<void()>>(std::move(work));
    if (PostThreadMessageA(thread_, kRunLater, 0, reinterpret_cast<LPARAM>(task.get())))
        task.release();  // the message owns it now
}

bool Lifetime::runLater(const MSG& msg) {
    if (msg.hwnd != nullptr) return false;
    if (msg.message == kMaybeShutDown) {
        if (idle()) shutDown();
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
