// send-g: the single byte "g" to the board.
#include <cstdio>

#include "cli/command.h"
#include "cli/json_output.h"
#include "core/link/serial_link.h"
#include "core/send_g/send_g.h"

namespace doraviz::cli {

namespace {

int RunSendG(Environment& env, const CommandArgs& words) {
  const std::optional<std::vector<std::string>> args = PositionalArgs(words, 1);
  if (!args) return kUsage;
  std::string name = (*args)[0];
  const std::string listed = name;
  std::string error;
  // The byte goes to the port as it is: no status query before it, so the board's fields stay
  // null in the document.
  BoardBeforeOperation board;
  if (JsonWanted()) board.identity = IdentityOf(env, listed);
  bool sent = false;
  std::string message;
  {
    PortHandle port = OpenBoardPort(env, name, &error);
    board.opened = static_cast<bool>(port);
    if (!port) {
      message = error;
    } else if (!SendG(*port, env.clock)) {
      message = listed + ": the byte \"g\" could not be sent";
    } else {
      sent = true;
    }
  }
  if (!sent) std::fprintf(stderr, "%s\n", message.c_str());
  if (JsonWanted()) {
    JsonWriter json;
    BeginBoardDocument(json, "send-g", listed, board);
    // A board that says nothing to its status query is not asked here: a port that opened and
    // took the byte is ok.
    WriteOutcomeMembers(json, SingleBoardOutcome(sent, board), message);
    PrintJson(json.endObject());
  }
  return sent ? kSuccess : kFailure;
}

}  // namespace

extern const Command kSendGCommand{
    "send-g", "send-g PORT                  send the single byte \"g\"", RunSendG};

}  // namespace doraviz::cli
