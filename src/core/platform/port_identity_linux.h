#pragma once

#include <string>
#include <vector>

#include "core/link/port_identity.h"

namespace doraviz {

// Where Linux keeps what it knows of its serial devices. The program reads the system's; tests
// hand a tree of their own.
struct LinuxDeviceRoots {
  std::string dev = "/dev";                 // the devices, by their kernel names
  std::string ttyClass = "/sys/class/tty";  // a link per terminal device into /sys/devices
  std::string byId = "/dev/serial/by-id";   // udev's stable names, links to the devices
};

// The identity of each of `ports`, in their order. A name is followed through its symlinks to the
// device; a device under `roots.dev` with a USB device above it in sysfs gets that device's ids,
// strings and interface number, and the by-id name that leads to it. Nothing is opened.
std::vector<PortIdentity> ReadLinuxPortIdentities(const std::vector<std::string>& ports,
                                                  const LinuxDeviceRoots& roots);

}  // namespace doraviz
