#pragma once
// How long the server process lives: it counts its live objects and the locks that clients
// hold on its class factory; when both reach zero it revokes its class object, so that no new
// client is handed to a process on its way out, and ends its message loop.

#include <windows.h>

#include <functional>

namespace server {

class Lifetime {
public:
    explicit Lifetime(DWORD mainThread) : thread_(mainThread) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    void setClassRegistration(DWORD cookie) { cookie_ = cookie; }
    void objectMade() { ++count_; ++made_; }
    void objectGone() { release(); }
    void lock() { ++count_; }
    void unlock() { release(); }
    bool anyObjectMade() const { return made_ > 0; }
    bool idle() const { return count_ == 0; }

    // Ends the server: revokes the class object (once) and quits the message loop.
    void shutDown();

    // Runs `work` from the message loop, outside every COM call and window procedure: for
    // what may destroy the object or window that asks for it.
    void later(std::function<void()> work);
    // The message loop hands every thread message here first; true when it was ours.
    bool runLater(const MSG& msg);

private:
    void release() {
        if (count_ > 0 && --count_ == 0) shutDown();
    }

    DWORD thread_;
    DWORD cookie_ = 0;
    long count_ = 0;
    long made_ = 0;
};

}  // namespace server
