// retrieve-all: every board on every port, probed, asked and uploaded at the same time, each into
// a file of its own.
#include <optional>
#include <string>
#include <vector>

#include "cli/all_boards_run.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/every_board_document.h"
#include "cli/listed_ports.h"
#include "core/retrieval/retrieve_all.h"

namespace doraviz::cli {

namespace {

// Whatever can fail without a port comes first: the arguments, then the folder, and only then the
// list of ports.
int RunRetrieveAll(Environment& env, const CommandArgs& words) {
  const std::optional<SplitArgs> split =
      SplitCommandArgs(words, 1, {{kOnlyOption, true}, {kReportOption, true}});
  if (!split) return kUsage;
  const std::optional<EveryBoardOptions> options = TakeEveryBoardOptions(*split);
  if (!options) return kUsage;
  RetrieveAll retrieve(split->positional[0], LocalTimeNow());
  // Built ahead of the folder and the port list, so that a failure in either ends through it; the
  // usage faults above return without it.
  RunDocument document(retrieve.command(), options->reportPath);
  if (!MakeFolder(retrieve.folder())) return document.endEarly(kFailure, "", retrieve);

  const std::optional<std::vector<PortIdentity>> chosen = BoardPorts(env, options->only);
  // Only a missing list stops here; a list that is there but empty still goes on to the run.
  if (!chosen) return document.endEarly(kFailure, "", retrieve);
  // The names are taken from the same list that the run and the closing document receive, so all
  // three cover the same ports.
  AllBoardsRun run(PortNames(*chosen), retrieve.words(), /*namesBoards=*/false);
  const int code = run.run(env, *chosen, retrieve);
  return document.end(code, *chosen, run.result(), retrieve);
}

}  // namespace

extern const Command kRetrieveAllCommand{
    "retrieve-all",
    "retrieve-all DIR [--only PATTERN] [--report FILE]  upload every board at once into DIR",
    RunRetrieveAll};

}  // namespace doraviz::cli
