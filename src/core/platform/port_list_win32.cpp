// The serial ports of a Windows machine: the values of the SERIALCOMM registry key, in the
// order the registry enumerates them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <new>
#include <vector>

#include "core/platform/port_list.h"
#include "core/platform/win32_wide_text.h"

namespace doraviz {

extern const bool kListsWindowsPortNames = true;

bool ListSystemPorts(std::vector<std::string>& names) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS)
    return false;

  DWORD longestName = 0, longestData = 0;  // characters without terminator; bytes
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &longestName, &longestData, nullptr, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return false;
  }

  // One character more than the longest data, so that data stored without its terminator still
  // has a zero behind it.
  std::vector<wchar_t> name, data;
  try {
    name.resize(size_t{longestName} + 1);
    data.resize(size_t{longestData} / 2 + 1);
  } catch (const std::bad_alloc&) {
    RegCloseKey(key);
    return false;
  }

  for (DWORD index = 0;; ++index) {
    std::fill(name.begin(), name.end(), L'\0');
    std::fill(data.begin(), data.end(), L'\0');
    DWORD nameSize = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    DWORD type = 0;
    if (RegEnumValueW(key, index, name.data(), &nameSize, nullptr, &type,
                      reinterpret_cast<BYTE*>(data.data()), &dataSize) != ERROR_SUCCESS)
      break;
    if (type != REG_SZ) continue;
    // Up to the first zero, and never past the buffer: data of an odd byte count can fill the
    // last character.
    auto end = std::find(data.begin(), data.end(), L'\0');
    names.push_back(WideToUtf8(std::wstring(data.begin(), end)));
  }
  RegCloseKey(key);
  return true;
}

bool IsSystemConsole(const std::string& /*port*/) {
  return false;
}

// Windows tells a window of its ports coming and going (WM_DEVICECHANGE); the windows watch
// there.
std::unique_ptr<PortWatch> WatchSystemPorts(std::function<void()> /*changed*/) {
  return nullptr;
}

}  // namespace doraviz
