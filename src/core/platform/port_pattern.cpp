/*
 * Accepts a port when the wildcard pattern fits its name, its by-id name or its USB adapter's
 * serial number.
 */
#include "core/platform/port_pattern.h"

namespace doraviz {

bool PortMatches(const PortIdentity& port, const std::string& pattern) {
  for (const std::string* name : {&port.port, &port.byIdName}) {
    if (name->empty()) continue;
    // Full or short form will do: COM10 also finds \\.\COM10.
    if (MatchesSystemWildcard(pattern, *name) ||
        MatchesSystemWildcard(pattern, ShortPortName(*name)))
      return true;
  }
  return port.usb && !port.usb->serialNumber.empty() &&
         MatchesSystemWildcard(pattern, port.usb->serialNumber);
}

}  // namespace doraviz
