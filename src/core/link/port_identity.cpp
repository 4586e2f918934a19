/*
 * Turns what the system knows of a port into the text a person reads, and thins a list to one name
 * per device. The text builders work on one identity and leave out whatever is empty, so a port
 * with only a name still gets a usable label.
 */
#include "core/link/port_identity.h"

#include <cstdio>
#include <set>
#include <utility>

namespace doraviz {

PortIdentity NameOnlyIdentity(const std::string& port) {
  PortIdentity identity;
  identity.port = port;
  return identity;
}

std::string ShortPortName(const std::string& port) {
  const size_t slash = port.find_last_of("/\\");
  // A trailing separator would leave an empty name, so the whole string is returned; "\\.\COM10"
  // gives "COM10".
  if (slash == std::string::npos || slash + 1 == port.size()) return port;
  return port.substr(slash + 1);
}

std::string PortListName(const PortIdentity& identity, bool windowsNames) {
  const std::string name = ShortPortName(identity.port);
  if (!windowsNames || identity.description.empty()) return name;
  std::string description = identity.description;
  const std::string own = " (" + name + ")";
  // For COM3, "USB Serial Port (COM3)" loses its last 7 characters. The strict size test keeps a
  // description that is nothing but the suffix, so the label never ends in a bare dash.
  if (description.size() > own.size() &&
      description.compare(description.size() - own.size(), own.size(), own) == 0)
    description.resize(description.size() - own.size());
  return name + " - " + description;
}

std::string AdapterText(const PortIdentity& identity) {
  if (identity.usb && !identity.usb->serialNumber.empty()) return identity.usb->serialNumber;
  return identity.description;
}

std::string UsbIdsText(const UsbAdapter& usb) {
  char text[16];
  // Two 16-bit ids take 4 digits each, so 9 characters and the NUL fit.
  std::snprintf(text, sizeof text, "%04x:%04x", static_cast<unsigned>(usb.vendorId),
                static_cast<unsigned>(usb.productId));
  return text;
}

std::string AdapterDetail(const PortIdentity& identity) {
  std::string detail = identity.description;
  const auto add = [&](const std::string& part) {
    if (!part.empty()) detail += (detail.empty() ? "" : ", ") + part;
  };
  if (identity.usb) {
    add(UsbIdsText(*identity.usb));
    if (!identity.usb->serialNumber.empty()) add("serial " + identity.usb->serialNumber);
  }
  return detail;
}

std::vector<PortIdentity> OneNamePerDevice(std::vector<PortIdentity> ports) {
  std::vector<PortIdentity> kept;
  std::set<std::string> devices;
  for (PortIdentity& port : ports) {
    // An empty device is tested first and never enters the set; otherwise all unknown devices
    // would count as one.
    if (!port.device.empty() && !devices.insert(port.device).second) continue;
    kept.push_back(std::move(port));
  }
  return kept;
}

std::vector<std::string> PortNames(const std::vector<PortIdentity>& ports) {
  std::vector<std::string> names;
  names.reserve(ports.size());
  for (const PortIdentity& port : ports) names.push_back(port.port);
  return names;
}

}  // namespace doraviz
