/*
 * Keeps the process's single error handler and each thread's chain of call frames. Every raise
 * goes through raiseRecoverable, which calls the installed handler and hands back its substitute,
 * or prints the error and aborts when no handler is installed; raise and raiseBase build on it and
 * abort if the handler comes back. CallFrame objects link themselves into a thread-local list on
 * construction and unlink on destruction, so they must end in the reverse order of their creation,
 * as scoped locals do; callStack walks that list innermost first.
 */
#include "base/RuntimeError.h"

#include <cstdio>
#include <cstdlib>

namespace base {

namespace {
// The one handler of the process; installed at start-up, before any window exists.
ErrorHandler& handlerSlot() {
    // A function-local static is built on first use, so the slot exists even when setErrorHandler
    // runs before other statics are ready.
    static ErrorHandler handler;
    return handler;
}

// The innermost frame of each thread.
thread_local CallFrame* innermost = nullptr;
}  // namespace

ErrorHandler setErrorHandler(ErrorHandler handler) {
    // The old handler is moved out first so that the caller can reinstall it later, as a test does
    // when it is done.
    ErrorHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

Value raiseRecoverable(const RuntimeError& error) {
    if (handlerSlot()) {
        // A handler that returns an empty optional gives a Nil Value to go on with.
        if (auto substitute = handlerSlot()(error)) return *substitute;
        return Value();
    }
    std::fprintf(stderr, "unhandled runtime error: %s/%d %s: %s\n", error.subsystem.c_str(),
                 error.subCode.value_or(-1), error.description.c_str(),
                 error.operation.c_str());
    std::abort();
}

void raise(const RuntimeError& error) {
    // Whatever the handler substitutes is thrown away: no caller of raise can use a result.
    raiseRecoverable(error);
    std::fprintf(stderr, "error handler returned from: %s\n", error.description.c_str());
    std::abort();
}

void raiseBase(std::string description, std::string operation, int genCode, int subCode) {
    raise({.subsystem = "BASE",
           .genCode = genCode,
           .subCode = subCode,
           .description = std::move(description),
           .operation = std::move(operation)});
}

Value divide(double dividend, double divisor) {
    // Only an exact zero is caught (0.0 and -0.0 compare equal); a tiny divisor such as 1e-300
    // divides normally.
    if (divisor == 0)
        return raiseRecoverable({.subsystem = "BASE",
                                 .genCode = ErrorCodes::ZeroDiv,
                                 .subCode = 1340,
                                 .description = "Zero divisor",
                                 .operation = "/"});
    return Value(dividend / divisor);
}

CallFrame::CallFrame(std::string routine, std::source_location where)
    : routine_(std::move(routine)), line_(static_cast<int>(where.line())), outer_(innermost) {
    // Example: frame A, then frame B inside it: innermost is B and B's outer_ is A; when B ends,
    // innermost is A again.
    innermost = this;
}

CallFrame::~CallFrame() { innermost = outer_; }

std::vector<FrameInfo> callStack() {
    std::vector<FrameInfo> frames;
    for (CallFrame* f = innermost; f; f = f->outer_) frames.push_back({f->routine(), f->line()});
    return frames;
}

}  // namespace base
