#pragma once

#include <string>
#include <string_view>

namespace doraviz {

// The system's words for the Windows error `code` (GetLastError's), as a message shows them. Built
// on Windows only.
std::string SystemErrorWords(unsigned long code);

// What the system gave for the error `code` (UTF-8) as a message shows it: without the line break
// and blanks it ends in, or "Windows error N" when nothing else is left.
std::string WindowsErrorWords(std::string_view given, unsigned long code);

}  // namespace doraviz
