#pragma once

#include <memory>

#include "link/port.h"

namespace doraviz {

// The operating system's serial ports: the POSIX backend on Linux, the Win32 one on Windows.
std::unique_ptr<SerialSystem> MakeSystemSerial();

}  // namespace doraviz
