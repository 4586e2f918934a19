/*
 * Asks Windows for the computer's name, and the C runtime for UTC fields.
 */
#include <windows.h>

#include "core/platform/host_name.h"
#include "core/platform/win32_wide_text.h"

namespace doraviz {

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return "";
  // The call has set size to the name's length without its terminator.
  return WideToUtf8(std::wstring_view(name, size));
}

std::tm UtcTime(std::time_t when) {
  std::tm utc{};
  gmtime_s(&utc, &when);
  return utc;
}

}  // namespace doraviz
