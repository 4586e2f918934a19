#include "cli/listed_ports.h"

#include <cstdio>

#include "core/link/serial_link.h"

namespace doraviz::cli {

std::optional<std::vector<std::string>> ListedPorts(Environment& env) {
  std::vector<std::string> ports;
  if (!EnumerateSerialPorts(env.serial, ports)) {
    std::fprintf(stderr, "%s\n", kPortsNotListed);
    return std::nullopt;
  }
  return ports;
}

}  // namespace doraviz::cli
