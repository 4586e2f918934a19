#pragma once

#include <memory>
#include <string>

#include "core/link/port.h"

namespace doraviz {

// The operating system's serial ports: the POSIX backend on Linux, the Win32 one on Windows.
std::unique_ptr<SerialSystem> MakeSystemSerial();

// Opens one of the system's ports exclusively, with no settings applied yet: the backend's own
// open. Null when it cannot be opened, with the reason in `error` as "<name>: <reason>". The
// port's reads end their wait within 50 ms once `stop` is requested.
PortHandle OpenSystemPort(const std::string& name, const StopRequest& stop, std::string* error);

}  // namespace doraviz
