#include <windows.h>

#include "core/platform/single_byte_text.h"
#include "core/platform/win32_wide_text.h"

namespace doraviz {

// The thread's ANSI code page, the single-byte text that Windows programs on this machine write,
// so a shortcut file typed here reads as it was typed.
std::string SingleByteFileTextToUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int byteCount = static_cast<int>(bytes.size());
  const int wideCount = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), byteCount, nullptr, 0);
  if (wideCount <= 0) return {};
  std::wstring wide(static_cast<size_t>(wideCount), L'\0');
  MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), byteCount, wide.data(), wideCount);
  return WideToUtf8(wide);
}

}  // namespace doraviz
