#pragma once
// Runtime errors and the hook that reports them. Nothing in the program catches a runtime error:
// raising calls the installed handler, which in the program is the window kit's error report and
// never returns. Unit tests may install a handler that throws, where no OS frame lies between the
// raise and the test.

#include "base/Value.h"

#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

namespace base {

enum class Severity { Warning, Error };

// Raised as one expression with designated initialisers, in this order:
//   base::raise({.subsystem = "KIT", .genCode = ..., .subCode = ..., .description = ..., ...});
// Every field has an initialiser of its own, so that the fields a raise leaves out start empty
// without a missing-initialiser warning.
struct RuntimeError {
    Severity severity = Severity::Error;
    std::string subsystem{};         // empty: not known
    int genCode = 0;                 // the generic code (ErrorCodes)
    std::optional<int> subCode{};    // the subsystem's own code; absent: not known
    std::string description{};
    std::string fileName{};
    std::string operation{};
    unsigned long osCode = 0;        // 0: no OS error code
};

// Generic codes of the runtime errors that the program raises.
struct ErrorCodes {
    static constexpr int Arg = 1;        // a value of the wrong kind
    static constexpr int Bound = 2;      // an index outside a list
    static constexpr int ZeroDiv = 5;    // division by zero
    static constexpr int Automation = 1001;  // a failed automation call
};

// The handler may return a value to stand in for the failed operation; only the errors that
// allow it (division by zero) use that value. For every other error it must not return.
using ErrorHandler = std::function<std::optional<Value>(const RuntimeError&)>;

// Installs a handler and returns the one it replaces.
ErrorHandler setErrorHandler(ErrorHandler handler);

// Raises an error that no value can stand in for. If the handler returns anyway, the process is
// ended: going on would run code on a result that does not exist.
[[noreturn]] void raise(const RuntimeError& error);

// Raises an error for which the handler may give a value to go on with (none: no value).
Value raiseRecoverable(const RuntimeError& error);

// A BASE error: a value of the wrong kind or an index outside a list.
[[noreturn]] void raiseBase(std::string description, std::string operation, int genCode,
                            int subCode);

// Division with the program's rule for a zero divisor: a recoverable BASE error, for which the
// program's handler gives 0.
Value divide(double dividend, double divisor);

// Call frames for the error report: each routine that wants to be named in the report keeps a
// CallFrame for its duration and marks its line with at() before the calls that may fail.
class CallFrame {
public:
    explicit CallFrame(std::string routine,
                       std::source_location where = std::source_location::current());
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;
    ~CallFrame();

    void at(std::source_location where = std::source_location::current()) {
        line_ = static_cast<int>(where.line());
    }

    const std::string& routine() const { return routine_; }
    int line() const { return line_; }

private:
    std::string routine_;
    int line_;
    CallFrame* outer_;

    friend std::vector<struct FrameInfo> callStack();
};

struct FrameInfo {
    std::string routine;
    int line = 0;
};

// The frames of the current thread, innermost first.
std::vector<FrameInfo> callStack();

}  // namespace base
