// shortcuts-all: the species shortcut file read once, then downloaded to every board on every port
// at the same time.
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/all_boards_run.h"
#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/every_board_document.h"
#include "cli/json_output.h"
#include "cli/listed_ports.h"
#include "core/species/shortcut_file.h"
#include "core/species/species_all.h"
#include "core/species/species_download.h"
#include "core/species/species_json.h"

namespace doraviz::cli {

namespace {

// What shortcuts-all adds to the AllBoardsRun its workers report to: each board's row counts the
// entries it has answered.
class ShortcutsAllObserver final : public AllBoardsObserver<ShortcutsObserver> {
 public:
  explicit ShortcutsAllObserver(AllBoardsRun& run) : AllBoardsObserver(run) {}

  void entriesSent(size_t index, size_t sent) override {
    ledger().progressed(index, static_cast<int32_t>(sent));
  }
};

int RunShortcutsAll(Environment& env, const CommandArgs& words) {
  const std::optional<SplitArgs> split =
      SplitCommandArgs(words, 1, {{kOnlyOption, true}, {kReportOption, true}});
  if (!split) return kUsage;
  const std::optional<std::string> only = OnlyPattern(*split);
  if (split->has(kOnlyOption) && !only) return NoteUsageFault("--only needs a pattern");
  if (split->has(kReportOption) && split->value(kReportOption).empty())
    return NoteUsageFault("--report needs a file");
  const std::string& path = split->positional[0];
  RunDocument document("shortcuts-all", split->value(kReportOption));

  ShortcutTable table;
  int32_t count = 0;
  CliReporter fileReporter;
  bool linesLeftUnread = false;
  const bool read = ReadShortcutFile(path, table, count, fileReporter, &linesLeftUnread) == 0;
  const std::vector<ShortcutEntry> entries(table.begin(), table.begin() + (read ? count : 0));
  // The table sent is the run's: every board is sent the same.
  const auto runMembers = [&](JsonWriter& json) {
    json.member("file", path);
    WriteShortcutTableMember(json, entries);
  };
  if (!read) return document.endEarly(kFailure, fileReporter.lastLine(), runMembers);
  if (linesLeftUnread) fileReporter.showMessage(MessageKind::Note, kShortcutLinesNotReadText, "");

  // The table as shortcuts prints it: position label, code, name.
  for (size_t i = 0; i < entries.size(); ++i)
    std::fprintf(TextOut(), "%c\t%s\t%s\n", kPositionLabels[i], entries[i].code.c_str(),
                 entries[i].name.c_str());
  std::fflush(TextOut());
  // A table no board can take is refused once, before any port is touched.
  if (std::optional<std::string> refusal = SpeciesTableRefusal(entries)) {
    fileReporter.showMessage(MessageKind::Failure, *refusal, kSpeciesDownloadCaption);
    return document.endEarly(kFailure, fileReporter.lastLine(), runMembers);
  }

  const std::optional<std::vector<PortIdentity>> chosen = BoardPorts(env, only);
  if (!chosen) return document.endEarly(kFailure, "", runMembers);
  const std::vector<std::string> ports = PortNames(*chosen);
  AllBoardsRun run(ports, ShortcutsAllWords(), /*namesBoards=*/true,
                   static_cast<int32_t>(entries.size()));
  ShortcutsAllObserver observer(run);
  const auto boards = DownloadShortcutsAtOnce(env, ports, entries, observer);
  const int code = run.finish(boards);
  if (!document.wanted()) return code;
  return document.end(code, BoardEntries(*chosen, boards, run, {}), CountsOf(run.result()),
                      runMembers);
}

}  // namespace

extern const Command kShortcutsAllCommand{
    "shortcuts-all",
    "shortcuts-all FILE [--only PATTERN] [--report FILE]  download a shortcut file to every board "
    "at once",
    RunShortcutsAll};

}  // namespace doraviz::cli
