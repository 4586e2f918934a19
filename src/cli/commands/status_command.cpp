// status: the board's status line, as the main window shows it.
#include <cstdio>

#include "cli/command.h"
#include "cli/json_output.h"
#include "core/status/status_query.h"
#include "core/status/status_reply.h"

namespace doraviz::cli {

namespace {

int RunStatus(Environment& env, const CommandArgs& words) {
  const std::optional<std::vector<std::string>> args = PositionalArgs(words, 1);
  if (!args) return kUsage;
  const std::string& port = (*args)[0];
  std::string error;
  BoardBeforeOperation board;
  if (JsonWanted()) board.identity = IdentityOf(env, port);
  board.status = AskBoardStatus(env, port, &error, &board.opened);
  const std::optional<StatusAnswer>& answer = board.status;
  std::string message;
  if (!answer) {
    message = error;
    std::fprintf(stderr, "%s\n", error.c_str());
  } else {
    // The line is what the window would show. A script learns from the exit status whether the
    // board's status was understood, which the answer tells, not the line: a board's own fields
    // may print like the fallback line of a board that did not answer.
    message = answer->line;
    std::fprintf(TextOut(), "%s\n", answer->line.c_str());
    if (!answer->status) {
      // A board that answered something else is told apart from a silent port, and what it sent
      // is shown with its control characters written out.
      message = port + ": " + RejectedReplyText(*answer);
      std::fprintf(stderr, "%s\n", message.c_str());
    }
  }
  const bool understood = answer && answer->status;
  if (JsonWanted()) {
    JsonWriter json;
    BeginBoardDocument(json, "status", port, board);
    WriteOutcomeMembers(json, SingleBoardOutcome(understood, board), message);
    json.key("line");
    if (answer)
      json.string(answer->line);
    else
      json.null();
    PrintJson(json.endObject());
  }
  return understood ? kSuccess : kFailure;
}

}  // namespace

extern const Command kStatusCommand{"status", "status PORT                  print the status line",
                                    RunStatus};

}  // namespace doraviz::cli
