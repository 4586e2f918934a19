#pragma once

#include <string>

#include "link/port.h"

namespace doraviz {

// Opens a Windows communications port (COM3, \\.\COM10) exclusively for synchronous reads and
// writes. Null when it cannot be opened, with the reason in `error` as "<name>: <reason>".
PortHandle OpenWin32Port(const std::string& name, std::string* error);

// Names are UTF-8 inside the program and UTF-16 at the Windows calls.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

}  // namespace doraviz
