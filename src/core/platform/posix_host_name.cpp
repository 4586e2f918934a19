/*
 * Gets the host name and UTC calendar time from POSIX.
 */
#include <unistd.h>

#include "core/platform/host_name.h"

namespace doraviz {

std::string HostName() {
  char name[256] = {};
  // Last byte stays zero, so a truncated name still ends.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::tm UtcTime(std::time_t when) {
  std::tm utc{};
  // No shared static buffer, unlike gmtime.
  gmtime_r(&when, &utc);
  return utc;
}

}  // namespace doraviz
