#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/link/port_watch.h"

namespace doraviz {

// The folders whose entries make the Linux port list: the devices, and the virtual ports'
// symlinks. The program watches the system's; tests a tree of their own.
struct LinuxWatchedFolders {
  std::string dev = "/dev";
  std::string virtualPorts;  // VirtualPortsDirectory() when empty
};

// A watch (inotify) that calls `changed`, on a thread of its own, after each burst of entries
// made, removed, renamed or given other rights in `folders.dev` (udev makes a device, then gives
// it its group), and of symlinks made, removed or renamed in `folders.virtualPorts`. The virtual
// ports' folder need not be there yet: its nearest existing parent is watched until it is (then
// `changed` is called, as it may hold links already), and again after it goes. Null when the
// system has no inotify to give.
std::unique_ptr<PortWatch> WatchLinuxPorts(LinuxWatchedFolders folders,
                                           std::function<void()> changed);

}  // namespace doraviz
