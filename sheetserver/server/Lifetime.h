#pragma once
// How long the server process lives: it counts its running applications and the locks that
// clients hold on its class factory and the clients holding the factory; when all reach zero
// it revokes its class object, so that no new client is handed to a process on its way out.
// Under Wine a client that COM handed the class object just before reaches the server a
// moment later (RemAddRef, QueryService, CreateInstance, each a call of its own): the server
// waits for such a client before it ends its message loop, and offers the class object again
// when one arrives. Every other
// object keeps its application alive, so the applications are what counts. An application that
// has quit no longer counts, even when a reference to it or to one of its objects never comes
// back (Wine has no ping, and a client's release can fail).
//
// COM delivers the releases of references that clients drop on its own RPC threads, not on the
// apartment's thread. Counts are therefore atomic, and everything with consequences (deleting
// an object, revoking the class object) is done on the main thread, from its message loop.

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <map>

namespace server {

class Lifetime {
public:
    explicit Lifetime(DWORD mainThread) : thread_(mainThread) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // Offers `factory` to clients (main thread): false when COM refused it.
    bool serve(IUnknown* factory);

    void applicationStarted() { ++count_; ++made_; }
    void applicationEnded() { release(); }
    void lock() {
        ++locks_;
        ++count_;
    }
    // An unlock without its lock must not take an application's place in the count.
    void unlock() {
        long l = locks_.load();
        while (l > 0)
            if (locks_.compare_exchange_weak(l, l - 1)) return release();
    }
    // A client holds the class factory (a strong connection of COM's to it), on its way to a
    // creation: the server must not end under it.
    void factoryConnected() { ++count_; }
    void factoryReleased() { release(); }
    // A call reached the apartment (main thread, before COM dispatches it).
    void callArrived();
    bool anyApplicationMade() const { return made_ > 0; }
    bool idle() const { return count_ == 0; }

    // Ends the server if nothing runs, the careful way (below). Main thread only.
    void endIfIdle();
    // Withdraws the class object, so that COM starts a new server for the next client. Main
    // thread only.
    void revoke();

    // Deletes an object whose last reference went: now on the main thread, otherwise from the
    // main thread's message loop.
    template <class Object>
    void destroy(Object* object) {
        if (GetCurrentThreadId() == thread_) delete object;
        else later([object] { delete object; });
    }

    // Runs `work` from the message loop, outside every COM call and window procedure: for
    // what may destroy the object or window that asks for it.
    void later(std::function<void()> work);
    // The same after `ms` milliseconds (main thread only): for what must wait until the reply
    // to the current call has left, which COM sends from another thread.
    void after(unsigned ms, std::function<void()> work);
    // The message loop hands every thread message here first; true when it was ours.
    bool runLater(const MSG& msg);

private:
    // The last release asks the loop to end the server.
    void release();
    bool offer();
    void finishEnd();

    DWORD thread_;
    IUnknown* factory_ = nullptr;  // main thread only, as the three below
    DWORD cookie_ = 0;
    bool ending_ = false;
    long madeBeforeEnd_ = 0;
    unsigned endAttempt_ = 0;
    std::atomic<long> count_{0};
    std::atomic<long> made_{0};
    std::atomic<long> locks_{0};
    std::map<UINT_PTR, std::function<void()>> timers_;  // main thread only
};

}  // namespace server
