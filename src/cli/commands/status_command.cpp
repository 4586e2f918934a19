// status: the board's status line, as the main window shows it.
#include <cstdio>

#include "cli/command.h"
#include "core/status/status_query.h"
#include "core/status/status_reply.h"

namespace doraviz::cli {

namespace {

int RunStatus(Environment& env, const CommandArgs& words) {
  const std::optional<std::vector<std::string>> args = PositionalArgs(words, 1);
  if (!args) return kUsage;
  const std::string& port = (*args)[0];
  std::string error;
  const std::optional<StatusAnswer> answer = AskBoardStatus(env, port, &error);
  if (!answer) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kFailure;
  }
  // The line is what the window would show. A script learns from the exit status whether the
  // board's status was understood, which the answer tells, not the line: a board's own fields may
  // print like the fallback line of a board that did not answer.
  std::printf("%s\n", answer->line.c_str());
  if (answer->status) return kSuccess;
  // A board that answered something else is told apart from a silent port, and what it sent is
  // shown with its control characters written out.
  std::fprintf(stderr, "%s: %s\n", port.c_str(), RejectedReplyText(*answer).c_str());
  return kFailure;
}

}  // namespace

extern const Command kStatusCommand{"status", "status PORT                  print the status line",
                                    RunStatus};

}  // namespace doraviz::cli
