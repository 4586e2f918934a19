// find: the probe of every listed port, and its log.
#include <cstdio>

#include "cli/command.h"
#include "core/discovery/probe_boards.h"

namespace doraviz::cli {

namespace {

int RunFind(Environment& env, const CommandArgs& args) {
  if (!args.empty()) return kUsage;
  std::string log;
  g_foundBoards.clear();
  ProbeBoards(env, log, g_foundBoards);
  std::fwrite(log.data(), 1, log.size(), stdout);
  return g_foundBoards.empty() ? kFailure : kSuccess;
}

}  // namespace

extern const Command kFindCommand{
    "find", "find                         probe every listed port; print the probe log", RunFind};

}  // namespace doraviz::cli
