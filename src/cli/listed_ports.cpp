/*
 * Settles which ports a command works: the system's list is given identities, narrowed by the
 * pattern, and reduced to one name per device. A step that fails prints its reason and returns
 * nothing, so a caller need only choose its exit code.
 */
#include "cli/listed_ports.h"

#include <cstdio>

#include "core/link/serial_link.h"
#include "core/platform/port_pattern.h"

namespace doraviz::cli {

// An empty list is still a value; nothing means that the listing itself failed.
std::optional<std::vector<std::string>> ListedPorts(Environment& env) {
  std::vector<std::string> ports;
  if (!EnumerateSerialPorts(env.serial, ports)) {
    std::fprintf(stderr, "%s\n", kPortsNotListed);
    return std::nullopt;
  }
  return ports;
}

// The result does not tell a missing option from an empty one; a caller that cares has to ask
// `args` itself.
std::optional<std::string> OnlyPattern(const SplitArgs& args) {
  const std::string pattern = args.value(kOnlyOption);
  if (pattern.empty()) return std::nullopt;
  return pattern;
}

std::optional<std::vector<PortIdentity>> BoardPorts(Environment& env,
                                                    const std::optional<std::string>& only) {
  const std::optional<std::vector<std::string>> listed = ListedPorts(env);
  if (!listed) return std::nullopt;
  std::vector<PortIdentity> ports = env.serial.identifyPorts(*listed);
  if (only) {
    // Chosen before the names of one device are merged: a pattern naming a virtual port works
    // the board under that name.
    std::vector<PortIdentity> chosen;
    // Matches are moved out, so `ports` holds emptied entries until it is replaced as a whole
    // below.
    for (PortIdentity& port : ports)
      if (PortMatches(port, *only)) chosen.push_back(std::move(port));
    if (chosen.empty()) {
      std::fprintf(stderr, "no listed port matches %s\n", only->c_str());
      return std::nullopt;
    }
    ports = std::move(chosen);
  }
  return OneNamePerDevice(std::move(ports));
}

}  // namespace doraviz::cli
