/*
 * Trims a system error text, or makes one from its code.
 */
#include "core/platform/system_error_words.h"

namespace doraviz {

std::string WindowsErrorWords(std::string_view given, unsigned long code) {
  while (!given.empty() && (given.back() == '\r' || given.back() == '\n' || given.back() == ' '))
    given.remove_suffix(1);
  // "\r\n" with code 5 gives "Windows error 5".
  if (given.empty()) return "Windows error " + std::to_string(code);
  return std::string(given);
}

}  // namespace doraviz
