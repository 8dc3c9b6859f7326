#include "kit/ErrorReport.h"

#include <windows.h>

#include <cstdio>
#include <memory>

namespace kit {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A second error while the first report's box is open (its modal loop dispatches messages)
// must not stack another box on the first: it is logged and ends the program at once.
bool& reporting() {
    static bool active = false;
    return active;
}

std::string programFolder() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return ".";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void appendToLog(const std::string& message, const std::vector<std::string>& calls) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);

    // A log that cannot be written must not keep the box from being shown.
    File log(std::fopen(errorLogPath().c_str(), "ab"));
    if (!log) return;
    std::fseek(log.get(), 0, SEEK_END);
    std::string text = std::ftell(log.get()) == 0 ? logHeading() : std::string();
    text += logEntry(date, time, message, calls);
    std::fwrite(text.data(), 1, text.size(), log.get());
}

}  // namespace

std::string errorMessage(const base::RuntimeError& e) {
    std::string m = e.severity == base::Severity::Warning ? "Warning " : "Error ";
    m += e.subsystem.empty() ? std::string("???") : e.subsystem;
    m += '/';
    m += e.subCode ? std::to_string(*e.subCode) : std::string("???");
    m += "  ";
    m += e.description;
    const std::string& where = e.fileName.empty() ? e.operation : e.fileName;
    if (!where.empty()) {
        m += ": ";
        m += where;
    }
    if (e.osCode != 0) m += " (DOS Error " + std::to_string(e.osCode) + ")";
    return m;
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::vector<std::string> callLines(const std::vector<base::FrameInfo>& frames) {
    std::vector<std::string> lines;
    for (const auto& f : frames)
        lines.push_back("Called from " + f.routine + "(" + std::to_string(f.line) + ")");
    return lines;
}

std::string logHeading() {
    return "<html><head><title>Error Log</title></head><body>\r\n"
           "<h1>Error Log</h1>\r\n";
}

std::string logEntry(const std::string& date, const std::string& time, const std::string& message,
                     const std::vector<std::string>& calls) {
    std::string e = "Date:" + htmlEscape(date) + "  Time: " + htmlEscape(time) + "<br>\r\n";
    e += htmlEscape(message) + "<br>\r\n";
    for (const auto& line : calls) e += htmlEscape(line) + "<br>\r\n";
    e += "<hr>\r\n";
    return e;
}

std::string errorLogPath() {
    // Fixed once: the folder of the exe does not change while it runs.
    static const std::string path = programFolder() + "\\ErrorLog.htm";
    return path;
}

std::optional<base::Value> handleRuntimeError(const base::RuntimeError& e) {
    if (e.genCode == base::ErrorCodes::ZeroDiv) return base::Value(0);
    reportAndEnd(errorMessage(e));
}

void reportAndEnd(const std::string& message) {
    const auto calls = callLines(base::callStack());
    appendToLog(message, calls);
    if (reporting()) endProgram(1);
    reporting() = true;

    std::string text = message + "\n";
    for (const auto& line : calls) text += "\n" + line;
    if (calls.empty()) text += "\n";
    // Owned by the active window, so that the program takes no input under the box. Windows
    // keeps a system-modal box topmost as it does with MB_TOPMOST; Wine honours only the former.
    MessageBoxA(GetActiveWindow(), text.c_str(), "Program Error",
                MB_ICONSTOP | MB_OK | MB_TOPMOST | MB_SYSTEMMODAL);
    endProgram(1);
}

void endProgram(unsigned exitCode) {
    // The windows define no release actions and no notification-area icons, so releasing them
    // is the process's end itself.
    ExitProcess(exitCode);
}

}  // namespace kit
