#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/link/environment.h"
#include "core/link/port.h"

namespace doraviz {

// Windows port names of five or more characters (COM10 and up) must be opened as \\.\COM10.
// Rewrites `name` in place when the rule applies; names already in that form stay as they are.
void ApplyDevicePathRule(std::string& name);

// Opens a port for a board: exclusively, with the link settings and the default time-out profile,
// nothing sent or read. On Windows names the device-path rule rewrites `name` in place. Returns the
// invalid (null) handle on any failure, with the reason in `error` when asked for. The port obeys
// the environment's stop (StoppablePort): once it is requested nothing opens ("NAME:
// interrupted"), and the port's reads fail and its writes are refused.
PortHandle OpenBoardPort(Environment& env, std::string& name, std::string* error = nullptr);

// Empties `list`, then fills it with the system's serial ports. False when they cannot be listed.
bool EnumerateSerialPorts(SerialSystem& serial, std::vector<std::string>& list);

// What the operator is told when EnumerateSerialPorts fails, by the windows and the command line
// alike.
inline constexpr char kPortsNotListed[] = "The serial ports cannot be listed.";

}  // namespace doraviz
