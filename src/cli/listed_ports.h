#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/link/environment.h"
#include "core/link/port_identity.h"

namespace doraviz::cli {

// The system's serial ports (EnumerateSerialPorts) for a command that works on them; nothing,
// with the reason on stderr, when they cannot be listed.
std::optional<std::vector<std::string>> ListedPorts(Environment& env);

// The option of the commands on every board that chooses the ports they work.
inline constexpr char kOnlyOption[] = "--only";

// The pattern given with --only; nothing when it was not given, or given empty (a usage error).
std::optional<std::string> OnlyPattern(const SplitArgs& args);

// The ports a command on every board works: the listed ports, when `only` is given those whose
// name, by-id name or serial number it matches (a shell wildcard), with one name per device (a
// board behind a virtual port and its device is worked once, under the name listed first).
// Nothing, with the reason on stderr, when they cannot be listed or the pattern
// matches none of them.
std::optional<std::vector<PortIdentity>> BoardPorts(Environment& env,
                                                    const std::optional<std::string>& only);

}  // namespace doraviz::cli
