// status: the board's status line, as the main window shows it.
#include <cstdio>

#include "cli/command.h"
#include "core/status/status_query.h"
#include "core/status/status_reply.h"

namespace doraviz::cli {

namespace {

int RunStatus(Environment& env, const CommandArgs& args) {
  if (args.size() != 1) return kUsage;
  std::string error;
  const std::optional<StatusAnswer> answer = AskBoardStatus(env, args[0], &error);
  if (!answer) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kFailure;
  }
  // The line is what the window would show; a script learns from the exit status that it is
  // the fallback of a board that did not answer.
  const std::string& line = answer->line;
  std::printf("%s\n", line.c_str());
  if (line != kFallbackStatusLine) return kSuccess;
  std::fprintf(stderr, "%s: no board answered the status query\n", args[0].c_str());
  return kFailure;
}

}  // namespace

extern const Command kStatusCommand{"status", "status PORT                  print the status line",
                                    RunStatus};

}  // namespace doraviz::cli
