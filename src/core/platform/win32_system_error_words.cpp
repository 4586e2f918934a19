/*
 * Turns a Windows error code into UTF-8 words by passing the system's own message, or an empty
 * string without one, to WindowsErrorWords.
 */
#include <windows.h>

#include "core/platform/system_error_words.h"
#include "core/platform/win32_wide_text.h"

namespace doraviz {

std::string SystemErrorWords(unsigned long code) {
  wchar_t* text = nullptr;
  // The system allocates the message and stores its address in `text`, hence the cast and the
  // LocalFree.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const std::string given = length > 0 && text ? WideToUtf8(std::wstring_view(text, length)) : "";
  if (text) LocalFree(text);
  return WindowsErrorWords(given, code);
}

}  // namespace doraviz
