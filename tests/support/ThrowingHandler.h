#pragma once
// A handler for unit tests that turns a raised runtime error into a C++ exception, so that a test
// can catch it and read every field. Only for code paths with no OS frame between the raise and
// the test.

#include "base/RuntimeError.h"

#include <stdexcept>

namespace testing_support {

struct RaisedError : std::runtime_error {
    explicit RaisedError(base::RuntimeError e)
        : std::runtime_error(e.description), error(std::move(e)) {}
    base::RuntimeError error;
};

// Installs the throwing handler for its lifetime and puts the previous one back after.
class ThrowingHandler {
public:
    ThrowingHandler()
        : previous_(base::setErrorHandler([](const base::RuntimeError& e) -> std::optional<base::Value> {
              throw RaisedError(e);
          })) {}
    ThrowingHandler(const ThrowingHandler&) = delete;
    ThrowingHandler& operator=(const ThrowingHandler&) = delete;
    ~ThrowingHandler() { base::setErrorHandler(std::move(previous_)); }

private:
    base::ErrorHandler previous_;
};

// Runs f and returns the runtime error that it raised; fails the test when it raised none.
template <class F>
base::RuntimeError raisedBy(F&& f) {
    try {
        f();
    } catch (const RaisedError& e) {
        return e.error;
    }
    throw std::logic_error("expected a runtime error, none was raised");
}

}  // namespace testing_support
