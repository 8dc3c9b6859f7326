#pragma once
// The bound on how long the program waits for the application to answer one call. A call into
// another process waits in COM's modal loop; a server that stops answering would keep the
// program there for good, with the close box ignored. With a CallBound installed on the thread,
// a call (or a name lookup) that has had no answer for the bound ends in the error report
// instead, naming the object and the member that got no answer.
//
// The bound is 60 s, long enough for the application to save a large workbook. The environment
// variable EXCELDEMO_CALL_TIMEOUT_MS, a whole number of milliseconds, sets another one (the tests
// use it to wait seconds, not a minute).
//
// How: a message filter sees, at each message that arrives while a call waits, how long the call
// has waited; a watchdog thread sends the waiting thread a message once the bound is reached,
// since nothing else may arrive (Wine's modal loop does not wake for timers). At the bound the
// filter raises the error from inside the wait: the error report never returns, and Wine keeps
// waiting for the answer even after a filter has cancelled the call.
//
// The window, the filter and the watchdog thread are made at the first call that waits, on the
// thread of the CallBound, so that installing the bound costs the program's start nothing.

#include <memory>
#include <string>

namespace automation {

// The bound in milliseconds: EXCELDEMO_CALL_TIMEOUT_MS when it holds a positive whole number,
// otherwise 60,000.
unsigned long callBoundMs();

class CallBound {
public:
    explicit CallBound(unsigned long boundMs = callBoundMs());
    CallBound(const CallBound&) = delete;
    CallBound& operator=(const CallBound&) = delete;
    ~CallBound();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Marks one call into another process on this thread for the time it waits: the object's name
// and the member as sent ("_" before a put) go into the error when the call gets no answer.
// Does nothing where no CallBound is installed.
class PendingCall {
public:
    PendingCall(const std::string& object, const std::string& operation);
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;
    ~PendingCall();

    const std::string& object;
    const std::string& operation;

private:
    CallBound::State* state_;
    PendingCall* outer_;
};

}  // namespace automation
