#pragma once
// Running another program of the test suite and waiting for its exit code.

#include "base/Owner.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace testing_support {

struct CloseKernelHandle {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using KernelHandle = base::Owner<HANDLE, CloseKernelHandle>;

// A Linux path as Wine's drive Z sees it.
inline std::string windowsPath(std::string linuxPath) {
    std::replace(linuxPath.begin(), linuxPath.end(), '/', '\\');
    return "Z:" + linuxPath;
}

// Starts `command`, waits up to `timeoutMs` and gives its exit code (-1 when it did not start;
// STILL_ACTIVE when it had not ended by then).
inline DWORD runAndWait(std::string command, DWORD timeoutMs) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return DWORD(-1);
    KernelHandle process(pi.hProcess), thread(pi.hThread);
    WaitForSingleObject(process.get(), timeoutMs);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(process.get(), &code);
    return code;
}

}  // namespace testing_support
