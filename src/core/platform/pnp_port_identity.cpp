#include "core/platform/pnp_port_identity.h"

#include <cstdlib>
#include <optional>

namespace doraviz {

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperText(std::string text) {
  for (char& c : text) c = Upper(c);
  return text;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// The hexadecimal number after `prefix` ("VID_") in a part of an instance id ("VID_0403").
std::optional<unsigned long> HexAfter(const std::string& part, const char* prefix) {
  const std::string upper = UpperText(part);
  const std::string wanted = prefix;
  if (upper.rfind(wanted, 0) != 0 || upper.size() == wanted.size() ||
      upper.size() > wanted.size() + 4)
    return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(upper.c_str() + wanted.size(), &end, 16);
  if (*end != '\0') return std::nullopt;
  return value;
}

// One USB device instance id, "USB\VID_0403&PID_6001\A50285BI" or, for one function of a
// composite device, "USB\VID_2E8A&PID_000A&MI_00\7&1F0E2B3&0&0000".
struct UsbInstance {
  uint16_t vendorId = 0, productId = 0;
  std::optional<int> interfaceNumber;
  std::string lastPart;
};

std::optional<UsbInstance> ParseUsbInstance(const std::string& id) {
  const std::vector<std::string> parts = Split(id, '\\');
  if (parts.size() != 3 || UpperText(parts[0]) != "USB") return std::nullopt;
  UsbInstance usb;
  bool vendor = false, product = false;
  for (const std::string& field : Split(parts[1], '&')) {
    if (const auto vid = HexAfter(field, "VID_")) {
      usb.vendorId = static_cast<uint16_t>(*vid);
      vendor = true;
    } else if (const auto pid = HexAfter(field, "PID_")) {
      usb.productId = static_cast<uint16_t>(*pid);
      product = true;
    } else if (const auto function = HexAfter(field, "MI_")) {
      usb.interfaceNumber = static_cast<int>(*function);
    }
  }
  if (!vendor || !product) return std::nullopt;
  usb.lastPart = parts[2];
  return usb;
}

std::optional<UsbAdapter> UsbAdapterOf(const PnpPort& port) {
  std::optional<UsbAdapter> adapter;
  for (const std::string& id : port.instanceIds) {
    const std::optional<UsbInstance> usb = ParseUsbInstance(id);
    if (!usb) {
      if (adapter) break;  // past the USB device: a hub's or the controller's
      continue;            // a driver's own bus below it (FTDIBUS\...)
    }
    if (!adapter) {
      adapter.emplace();
      adapter->vendorId = usb->vendorId;
      adapter->productId = usb->productId;
      adapter->manufacturer = port.manufacturer;
    }
    if (usb->interfaceNumber) {
      if (!adapter->interfaceNumber) adapter->interfaceNumber = usb->interfaceNumber;
      continue;  // the function; the device with its serial number is above it
    }
    // Windows makes the last part up ("5&2C3F1A0B&0&2") for a device that reports no serial
    // number.
    if (usb->lastPart.find('&') == std::string::npos) adapter->serialNumber = usb->lastPart;
    break;
  }
  return adapter;
}

}  // namespace

std::vector<PortIdentity> IdentitiesFromPnp(const std::vector<std::string>& ports,
                                            const std::vector<PnpPort>& pnp) {
  std::vector<PortIdentity> identities;
  identities.reserve(ports.size());
  for (const std::string& port : ports) {
    PortIdentity identity = NameOnlyIdentity(port);
    const std::string name = UpperText(ShortPortName(port));
    identity.device = name;  // one name per port: \\.\COM10 and COM10 are one
    for (const PnpPort& device : pnp) {
      if (UpperText(device.portName) != name) continue;
      identity.description = device.friendlyName;
      identity.usb = UsbAdapterOf(device);
      break;
    }
    identities.push_back(std::move(identity));
  }
  return identities;
}

}  // namespace doraviz
