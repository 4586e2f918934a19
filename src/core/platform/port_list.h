#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/link/port_identity.h"
#include "core/link/port_watch.h"

namespace doraviz {

// The serial ports the operating system knows, appended to `names` in the order it lists them.
// False when the list cannot be read at all (the names got so far stay).
bool ListSystemPorts(std::vector<std::string>& names);

// What the system knows of the device behind each of `ports` (listed by ListSystemPorts), in
// their order: SerialSystem::identifyPorts of the system's ports. Each system's lister defines it.
std::vector<PortIdentity> IdentifySystemPorts(const std::vector<std::string>& ports);

// SerialSystem::watchPorts of the system's ports: on Linux a watch on the device folder and the
// virtual ports' folder; null on Windows, where the window system tells. Each system's lister
// defines it.
std::unique_ptr<PortWatch> WatchSystemPorts(std::function<void()> changed);

// True where those names are Windows port names (COM3), which take the device-path form \\.\COM10
// from five characters on; false where a name is the port's device path (/dev/ttyUSB0, or a
// virtual port's symlink), which is never rewritten. Set by the lister of each system.
extern const bool kListsWindowsPortNames;

// True when `port` is the system's active console. On Linux: the device of a name in
// /sys/class/tty/console/active (a server's serial console, ttyS0), found through any symlink to
// it. Windows has none among its COM ports.
bool IsSystemConsole(const std::string& port);

// IsSystemConsole with the list of console names read from `activeFile` (names under /dev,
// separated by blanks, as the kernel writes them). Only the Linux lister defines it.
bool IsConsoleIn(const std::string& port, const std::string& activeFile);

}  // namespace doraviz

namespace doraviz {

// Orders port names as people count: ttyUSB2 before ttyUSB10.
bool NaturalNameLess(const std::string& a, const std::string& b);

}  // namespace doraviz
