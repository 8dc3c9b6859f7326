#include "server/Registration.h"

#include "server/Com.h"

#include <objbase.h>

namespace server {

// {C2B4E0A7-5D3F-4B8E-A1C6-7F0D9E3B2A58}
const CLSID CLSID_SheetServer = {
    0xc2b4e0a7, 0x5d3f, 0x4b8e, {0xa1, 0xc6, 0x7f, 0x0d, 0x9e, 0x3b, 0x2a, 0x58}};

namespace {

const char kClasses[] = "Software\\Classes\\";

const char kDescription[] = "Sheet Server, a stand-in spreadsheet application";

bool equalNoCase(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), int(a.size()), b.c_str(),
                          int(b.size())) == CSTR_EQUAL;
}

// True when `key` holds exactly one value, its default, a REG_SZ equal to `expected` (in any
// case when `anyCase`), and as many subkeys as `subkeys`.
bool holdsOnly(HKEY key, const std::string& expected, bool anyCase, DWORD subkeys) {
    DWORD keys = 0, values = 0, longest = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr,
                         &longest, nullptr, nullptr) != ERROR_SUCCESS ||
        keys != subkeys || values != 1 || longest > 4096)
        return false;
    std::string data(longest + 1, '\0');
    DWORD size = DWORD(data.size()), type = 0;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    data.resize(size && data[size - 1] == '\0' ? size - 1 : size);
    return anyCase ? equalNoCase(data, expected) : data == expected;
}

enum class Owner { Nobody, Us, Another };

// The ProgID is ours only when it holds exactly what registerServer writes: our description,
// and a CLSID key naming our class. Anything else (another class, another value type, a
// CurVer, any other value or key, even an empty key) belongs to someone else.
Owner progIdOwner(const std::string& progIdKey, const std::string& ours) {
    HKEY raw = nullptr;
    LSTATUS s = RegOpenKeyExA(HKEY_LOCAL_MACHINE, progIdKey.c_str(), 0, KEY_READ, &raw);
    if (s == ERROR_FILE_NOT_FOUND) return Owner::Nobody;
    if (s != ERROR_SUCCESS) return Owner::Another;
    Key key(raw);
    if (!holdsOnly(key.get(), kDescription, false, 1)) return Owner::Another;
    raw = nullptr;
    if (RegOpenKeyExA(key.get(), "CLSID", 0, KEY_READ, &raw) != ERROR_SUCCESS) return Owner::Another;
    Key clsid(raw);
    return holdsOnly(clsid.get(), ours, true, 0) ? Owner::Us : Owner::Another;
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

}  // namespace

std::string clsidText(const CLSID& clsid) {
    wchar_t buf[64];
    StringFromGUID2(clsid, buf, 64);
    return narrow(buf);
}

RegisterResult registerServer(const std::string& exePath, std::string& why) {
    std::string ours = clsidText(CLSID_SheetServer);
    std::string progIdKey = std::string(kClasses) + kProgId;
    Owner owner = progIdOwner(progIdKey, ours);
    if (owner == Owner::Another) {
        why = std::string("HKEY_LOCAL_MACHINE\\") + progIdKey +
              " belongs to another server (it holds more than, or other than, this server's "
              "registration); nothing was registered. Remove it first if it is not wanted.";
        return RegisterResult::Refused;
    }
    std::string classKey = std::string(kClasses) + "CLSID\\" + ours;
    // A local server only: an in-process entry would make COM load the exe as a DLL.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (classKey + "\\InprocServer32").c_str());
    bool ok = writeDefault(progIdKey, kDescription) && writeDefault(progIdKey + "\\CLSID", ours) &&
              writeDefault(classKey, kDescription) && writeDefault(classKey + "\\ProgID", kProgId) &&
              writeDefault(classKey + "\\LocalServer32", "\"" + exePath + "\"");
    if (ok) return RegisterResult::Done;
    // A half-written ProgID would read as another server's from now on.
    if (owner == Owner::Nobody) RegDeleteTreeA(HKEY_LOCAL_MACHINE, progIdKey.c_str());
    why = "Writing the registration under HKEY_LOCAL_MACHINE\\Software\\Classes failed.";
    return RegisterResult::Failed;
}

RegisterResult unregisterServer() {
    std::string ours = clsidText(CLSID_SheetServer);
    std::string progIdKey = std::string(kClasses) + kProgId;
    // Only what registerServer wrote, and only while it is still exactly that.
    if (progIdOwner(progIdKey, ours) == Owner::Us) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (progIdKey + "\\CLSID").c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, progIdKey.c_str());
    }
    LSTATUS s = RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kClasses) + "CLSID\\" + ours).c_str());
    return s == ERROR_SUCCESS || s == ERROR_FILE_NOT_FOUND ? RegisterResult::Done
                                                           : RegisterResult::Failed;
}

}  // namespace server
