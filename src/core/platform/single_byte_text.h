#pragma once

#include <string>
#include <string_view>

namespace doraviz {

// Text files the operator writes by hand (the species shortcut file) are single-byte text: in the
// ANSI code page on Windows, Latin-1 elsewhere so that every byte maps to one character and back.
// Returns the UTF-8 text of `bytes`; bytes that give no text give an empty string.
std::string SingleByteFileTextToUtf8(std::string_view bytes);

}  // namespace doraviz
