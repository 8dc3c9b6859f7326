#pragma once
// Registration of the server under the ProgID that the program starts, in the place where
// Wine looks for COM classes (HKLM\Software\Classes): ProgID -> CLSID -> LocalServer32.

#include <windows.h>

#include <string>

namespace server {

extern const CLSID CLSID_SheetServer;
constexpr char kProgId[] = "Excel.Application";

enum class RegisterResult { Done, Refused, Failed };

// Refused, changing nothing, when the ProgID key exists and is not exactly the one this server
// writes: a real installation is never hidden. Registering again over our own registration is
// fine. `why` tells a person what went wrong.
RegisterResult registerServer(const std::string& exePath, std::string& why);
// Removes our class, and the ProgID only while it is exactly ours.
RegisterResult unregisterServer();

std::string clsidText(const CLSID& clsid);

}  // namespace server
