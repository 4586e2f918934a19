// ports, status and send-g: the serial link and the status query from the command line.
#include <cstdio>

#include "cli/cli_commands.h"
#include "core/link/serial_link.h"
#include "core/send_g/send_g.h"
#include "core/status/status_query.h"
#include "core/status/status_reply.h"

namespace doraviz::cli {

int RunPorts(Environment& env, const CommandArgs& args) {
  if (!args.empty()) return kUsage;
  std::vector<std::string> ports;
  if (!EnumerateSerialPorts(env.serial, ports)) {
    std::fprintf(stderr, "The serial ports cannot be listed.\n");
    return kFailure;
  }
  for (const std::string& port : ports) std::printf("%s\n", port.c_str());
  return kSuccess;
}

int RunStatus(Environment& env, const CommandArgs& args) {
  if (args.size() != 1) return kUsage;
  std::string error;
  auto line = QueryBoardStatusLine(env, args[0], &error);
  if (!line) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kFailure;
  }
  // The line is what the window would show; a script learns from the exit status that it is
  // the fallback of a board that did not answer.
  std::printf("%s\n", line->c_str());
  if (*line != kFallbackStatusLine) return kSuccess;
  std::fprintf(stderr, "%s: no board answered the status query\n", args[0].c_str());
  return kFailure;
}

int RunSendG(Environment& env, const CommandArgs& args) {
  if (args.size() != 1) return kUsage;
  std::string name = args[0];
  std::string error;
  PortHandle port = OpenBoardPort(env.serial, name, &error);
  if (!port) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kFailure;
  }
  if (!SendG(*port)) {
    std::fprintf(stderr, "%s: the byte \"g\" could not be sent\n", name.c_str());
    return kFailure;
  }
  return kSuccess;
}

}  // namespace doraviz::cli
