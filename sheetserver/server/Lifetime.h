#pragma once
// How long the server process lives: it counts its running applications and the locks that
// clients hold on its class factory; when both reach zero it revokes its class object, so that
// no new client is handed to a process on its way out, and ends its message loop. Every other
// object keeps its application alive, so the applications are what counts. An application that
// has quit no longer counts, even when a reference to it or to one of its objects never comes
// back (Wine has no ping, and a client's release can fail).
//
// COM delivers the releases of references that clients drop on its own RPC threads, not on the
// apartment's thread. Counts are therefore atomic, and everything with consequences (deleting
// an object, revoking the class object) is done on the main thread, from its message loop.

#include <windows.h>

#include <atomic>
#include <functional>

namespace server {

class Lifetime {
public:
    explicit Lifetime(DWORD mainThread) : thread_(mainThread) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    void setClassRegistration(DWORD cookie) { cookie_ = cookie; }
    void applicationStarted() { ++count_; ++made_; }
    void applicationEnded() { release(); }
    void lock() { ++count_; }
    void unlock() { release(); }
    bool anyApplicationMade() const { return made_ > 0; }
    bool idle() const { return count_ == 0; }

    // Ends the server: revokes the class object (once) and quits the message loop. Main
    // thread only.
    void shutDown();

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
    // The message loop hands every thread message here first; true when it was ours.
    bool runLater(const MSG& msg);

private:
    // The last release asks the loop to end the server; the loop does so only if nothing was
    // made in between.
    void release();

    DWORD thread_;
    DWORD cookie_ = 0;  // main thread only
    std::atomic<long> count_{0};
    std::atomic<long> made_{0};
};

}  // namespace server
