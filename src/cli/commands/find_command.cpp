// find: the probe of every listed port, and its log.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/discovery/probe_boards.h"

namespace doraviz::cli {

namespace {

int RunFind(Environment& env, const CommandArgs& words) {
  if (!PositionalArgs(words, 0)) return kUsage;
  std::string log;
  std::vector<std::string> found;
  ProbeBoards(env, log, found);
  std::fwrite(log.data(), 1, log.size(), stdout);
  return found.empty() ? kFailure : kSuccess;
}

}  // namespace

extern const Command kFindCommand{
    "find", "find                         probe every listed port; print the probe log", RunFind};

}  // namespace doraviz::cli
