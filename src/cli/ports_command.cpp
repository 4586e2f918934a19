// ports: the serial ports as the program lists them, one per line.
#include <cstdio>

#include "cli/command.h"
#include "core/link/serial_link.h"

namespace doraviz::cli {

namespace {

int RunPorts(Environment& env, const CommandArgs& words) {
  if (!PositionalArgs(words, 0)) return kUsage;
  std::vector<std::string> ports;
  if (!EnumerateSerialPorts(env.serial, ports)) {
    std::fprintf(stderr, "The serial ports cannot be listed.\n");
    return kFailure;
  }
  for (const std::string& port : ports) std::printf("%s\n", port.c_str());
  return kSuccess;
}

}  // namespace

extern const Command kPortsCommand{
    "ports", "ports                        serial ports as the program lists them", RunPorts};

}  // namespace doraviz::cli
