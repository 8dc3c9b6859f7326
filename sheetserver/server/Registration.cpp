#include "server/Registration.h"

#include "server/Com.h"

#include <objbase.h>

namespace server {

// {C2B4E0A7-5D3F-4B8E-A1C6-7F0D9E3B2A58}
const CLSID CLSID_SheetServer = {
    0xc2b4e0a7, 0x5d3f, 0x4b8e, {0xa1, 0xc6, 0x7f, 0x0d, 0x9e, 0x3b, 0x2a, 0x58}};

namespace {

const char kClasses[] = "Software\\Classes\\";

bool readDefault(const std::string& path, std::string& value) {
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS)
        return false;
    Key key(raw);
    char buf[512];
    DWORD size = sizeof buf, type = 0;
    if (RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    value.assign(buf, size && buf[size - 1] == '\0' ? size - 1 : size);
    return true;
}

bool writeDefault(const std::string& path, const std::string& value) {
    HKEY raw = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS)
        return false;
    Key key(raw);
    return RegSetValueExA(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD(value.size() + 1)) == ERROR_SUCCESS;
}

bool equalNoCase(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), int(a.size()), b.c_str(),
                          int(b.size())) == CSTR_EQUAL;
}

}  // namespace

std::string clsidText(const CLSID& clsid) {
    wchar_t buf[64];
    StringFromGUID2(clsid, buf, 64);
    return narrow(buf);
}

RegisterResult registerServer(const std::string& exePath) {
    std::string ours = clsidText(CLSID_SheetServer);
    std::string progIdKey = std::string(kClasses) + kProgId;
    std::string existing;
    if (readDefault(progIdKey + "\\CLSID", existing) && !equalNoCase(existing, ours))
        return RegisterResult::Refused;
    std::string classKey = std::string(kClasses) + "CLSID\\" + ours;
    // A local server only: an in-process entry would make COM load the exe as a DLL.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (classKey + "\\InprocServer32").c_str());
    bool ok = writeDefault(progIdKey, "Sheet Server, a stand-in spreadsheet application") &&
              writeDefault(progIdKey + "\\CLSID", ours) &&
              writeDefault(classKey, "Sheet Server, a stand-in spreadsheet application") &&
              writeDefault(classKey + "\\ProgID", kProgId) &&
              writeDefault(classKey + "\\LocalServer32", "\"" + exePath + "\"");
    return ok ? RegisterResult::Done : RegisterResult::Failed;
}

RegisterResult unregisterServer() {
    std::string ours = clsidText(CLSID_SheetServer);
    std::string progIdKey = std::string(kClasses) + kProgId;
    std::string existing;
    if (readDefault(progIdKey + "\\CLSID", existing) && equalNoCase(existing, ours))
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, progIdKey.c_str());
    LSTATUS s = RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kClasses) + "CLSID\\" + ours).c_str());
    return s == ERROR_SUCCESS || s == ERROR_FILE_NOT_FOUND ? RegisterResult::Done
                                                           : RegisterResult::Failed;
}

}  // namespace server
