#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/link/environment.h"

namespace doraviz::cli {

// The system's serial ports (EnumerateSerialPorts) for a command that works on them; nothing,
// with the reason on stderr, when they cannot be listed.
std::optional<std::vector<std::string>> ListedPorts(Environment& env);

}  // namespace doraviz::cli
