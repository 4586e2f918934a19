// What Linux knows of the device behind a port: its device number, and for a USB adapter what
// sysfs says of it and the name udev gives it under /dev/serial/by-id.
#include "core/platform/port_identity_linux.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "core/platform/port_list.h"

namespace doraviz {

namespace {

std::optional<std::string> RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

// The first line of a small sysfs file, without its line end.
std::optional<std::string> ReadAttribute(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (!file) return std::nullopt;
  char line[256] = {};
  const bool ok = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!ok) return std::nullopt;
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

// A number sysfs writes in hexadecimal ("0403", "00"); nothing for anything else.
std::optional<unsigned long> HexAttribute(const std::string& path, unsigned long largest) {
  const std::optional<std::string> text = ReadAttribute(path);
  if (!text || text->empty() || text->size() > 8) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text->c_str(), &end, 16);
  if (*end != '\0' || value > largest) return std::nullopt;
  return value;
}

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// The USB device above a terminal's device in sysfs, where there is one. A USB serial adapter's
// terminal hangs from a port of the driver below the interface (ttyUSB0 under 1-2:1.0 under 1-2);
// a CDC-ACM modem's from the interface itself (1-3:1.0 under 1-3). The USB device is the first
// one up the path that has vendor and product ids; the interface is the one just below it.
std::optional<UsbAdapter> UsbAdapterOf(const std::string& ttyDir) {
  const std::optional<std::string> device = RealPath(ttyDir + "/device");
  if (!device) return std::nullopt;
  std::string dir = *device, below;
  for (int level = 0; level < 4 && dir != "/"; ++level, below = dir, dir = Parent(dir)) {
    const std::optional<unsigned long> vendor = HexAttribute(dir + "/idVendor", 0xFFFF);
    const std::optional<unsigned long> product = HexAttribute(dir + "/idProduct", 0xFFFF);
    if (!vendor || !product) continue;
    UsbAdapter usb;
    usb.vendorId = static_cast<uint16_t>(*vendor);
    usb.productId = static_cast<uint16_t>(*product);
    usb.manufacturer = ReadAttribute(dir + "/manufacturer").value_or("");
    usb.product = ReadAttribute(dir + "/product").value_or("");
    usb.serialNumber = ReadAttribute(dir + "/serial").value_or("");
    if (!below.empty())
      if (std::optional<unsigned long> number = HexAttribute(below + "/bInterfaceNumber", 0xFF))
        usb.interfaceNumber = static_cast<int>(*number);
    return usb;
  }
  return std::nullopt;
}

std::string Description(const UsbAdapter& usb) {
  if (usb.manufacturer.empty()) return usb.product;
  if (usb.product.empty()) return usb.manufacturer;
  return usb.manufacturer + " " + usb.product;
}

// Each device that a by-id name leads to, with that name.
std::map<std::string, std::string> ByIdNames(const std::string& byId) {
  std::map<std::string, std::string> names;
  DIR* dir = opendir(byId.c_str());
  if (!dir) return names;  // no USB serial device plugged in: udev has not made the folder
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string link = byId + "/" + entry->d_name;
    if (std::optional<std::string> device = RealPath(link)) names.emplace(*device, link);
  }
  closedir(dir);
  return names;
}

}  // namespace

std::vector<PortIdentity> ReadLinuxPortIdentities(const std::vector<std::string>& ports,
                                                  const LinuxDeviceRoots& roots) {
  std::vector<PortIdentity> identities;
  identities.reserve(ports.size());
  const std::string devices = RealPath(roots.dev).value_or(roots.dev);
  std::optional<std::map<std::string, std::string>> byId;  // read once, when a USB port needs it
  for (const std::string& port : ports) {
    PortIdentity identity = NameOnlyIdentity(port);
    const std::optional<std::string> device = RealPath(port);
    if (!device) {
      identities.push_back(std::move(identity));  // gone since it was listed
      continue;
    }
    struct stat info {};
    if (stat(device->c_str(), &info) == 0 && S_ISCHR(info.st_mode))
      identity.device =
          "c" + std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
    else
      identity.device = *device;
    // Only a device of the kernel's own naming has a terminal of that name in sysfs: a
    // pseudo-terminal (/dev/pts/3) has none.
    if (Parent(*device) == devices) {
      identity.usb = UsbAdapterOf(roots.ttyClass + "/" + device->substr(devices.size() + 1));
      if (identity.usb) {
        identity.description = Description(*identity.usb);
        if (!byId) byId = ByIdNames(roots.byId);
        const auto name = byId->find(*device);
        if (name != byId->end()) identity.byIdName = name->second;
      }
    }
    identities.push_back(std::move(identity));
  }
  return identities;
}

std::vector<PortIdentity> IdentifySystemPorts(const std::vector<std::string>& ports) {
  return ReadLinuxPortIdentities(ports, LinuxDeviceRoots{});
}

}  // namespace doraviz
