// send-g: the single byte "g" to the board.
#include <cstdio>

#include "cli/command.h"
#include "core/link/serial_link.h"
#include "core/send_g/send_g.h"

namespace doraviz::cli {

namespace {

int RunSendG(Environment& env, const CommandArgs& words) {
  const std::optional<std::vector<std::string>> args = PositionalArgs(words, 1);
  if (!args) return kUsage;
  std::string name = (*args)[0];
  std::string error;
  PortHandle port = OpenBoardPort(env, name, &error);
  if (!port) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kFailure;
  }
  if (!SendG(*port, env.clock)) {
    std::fprintf(stderr, "%s: the byte \"g\" could not be sent\n", name.c_str());
    return kFailure;
  }
  return kSuccess;
}

}  // namespace

extern const Command kSendGCommand{
    "send-g", "send-g PORT                  send the single byte \"g\"", RunSendG};

}  // namespace doraviz::cli
