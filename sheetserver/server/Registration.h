#pragma once
// Registration of the server under the ProgID that the program starts, in the place where
// Wine looks for COM classes (HKLM\Software\Classes): ProgID -> CLSID -> LocalServer32.

#include <windows.h>

#include <string>

namespace server {

extern const CLSID CLSID_SheetServer;
constexpr char kProgId[] = "Excel.Application";

enum class RegisterResult { Done, Refused, Failed };

// Refused when the ProgID already names another server's class: a real installation is never
// hidden. Registering again over our own registration is fine.
RegisterResult registerServer(const std::string& exePath);
// Removes our class, and the ProgID when it is ours.
RegisterResult unregisterServer();

std::string clsidText(const CLSID& clsid);

}  // namespace server
