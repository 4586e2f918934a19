#pragma once

#include <optional>
#include <string>

namespace doraviz {

// A UTF-8 path in the form the wide file API takes. Nothing when `text` is not valid UTF-8.
std::optional<std::wstring> WidePath(const std::string& text);

}  // namespace doraviz
