#pragma once

#include <string>

namespace doraviz {

// Names are UTF-8 inside the program and UTF-16 at the Windows calls.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

}  // namespace doraviz
