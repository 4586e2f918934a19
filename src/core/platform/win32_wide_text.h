#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace doraviz {

// Text is UTF-8 inside the program and UTF-16 at the Windows calls.

// `text` as the wide calls take it (paths, port names). Nothing when `text` is not valid UTF-8:
// a name with a byte guessed at would name something else.
std::optional<std::wstring> Utf8ToWide(std::string_view text);

// What a wide call gave (arguments, registry values, converted text) as UTF-8. An unpaired
// surrogate becomes U+FFFD.
std::string WideToUtf8(std::wstring_view text);

}  // namespace doraviz
