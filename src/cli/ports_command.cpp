// ports: the serial ports as the program lists them, one per line.
#include <cstdio>

#include "cli/command.h"
#include "cli/listed_ports.h"

namespace doraviz::cli {

namespace {

int RunPorts(Environment& env, const CommandArgs& words) {
  if (!PositionalArgs(words, 0)) return kUsage;
  const std::optional<std::vector<std::string>> ports = ListedPorts(env);
  if (!ports) return kFailure;
  for (const std::string& port : *ports) std::printf("%s\n", port.c_str());
  return kSuccess;
}

}  // namespace

extern const Command kPortsCommand{
    "ports", "ports                        serial ports as the program lists them", RunPorts};

}  // namespace doraviz::cli
