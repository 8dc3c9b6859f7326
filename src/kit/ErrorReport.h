#pragma once
// The error report: what happens to every runtime error and every misuse of the kit. The message
// goes to the HTML log ErrorLog.htm in the program's folder and into the box "Program Error";
// then the program ends with exit code 1, so that whatever started it sees the failure.

#include "base/RuntimeError.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// "Error BASE/1340  Zero divisor: /", with " (DOS Error n)" when the OS gave a code.
std::string errorMessage(const base::RuntimeError& e);

// The text with &, <, >, " and ' written as entities: names and paths from outside the program
// must never become markup in the log.
std::string htmlEscape(std::string_view text);

// "Called from ROUTINE(LINE)", innermost first.
std::vector<std::string> callLines(const std::vector<base::FrameInfo>& frames);

// What a new log file starts with, and one entry of it.
std::string logHeading();
std::string logEntry(const std::string& date, const std::string& time, const std::string& message,
                     const std::vector<std::string>& calls);

// "ErrorLog.htm" in the folder of the program's exe.
std::string errorLogPath();

// The handler installed for runtime errors: a division by zero gives 0, everything else ends
// in the report.
std::optional<base::Value> handleRuntimeError(const base::RuntimeError& e);

// Logs the message with the current call stack, shows it and ends the program with exit code 1.
[[noreturn]] void reportAndEnd(const std::string& message);

// Ends the program: the windows are released with the process, not one by one.
[[noreturn]] void endProgram(unsigned exitCode);

}  // namespace kit
