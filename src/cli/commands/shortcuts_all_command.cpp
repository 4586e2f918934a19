// shortcuts-all: the species shortcut file read once, then downloaded to every board on every port
// at the same time.
#include <cstdio>
#include <optional>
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

namespace doraviz::cli {

namespace {

int RunShortcutsAll(Environment& env, const CommandArgs& words) {
  const std::optional<SplitArgs> split =
      SplitCommandArgs(words, 1, {{kOnlyOption, true}, {kReportOption, true}});
  if (!split) return kUsage;
  const std::optional<EveryBoardOptions> options = TakeEveryBoardOptions(*split);
  if (!options) return kUsage;
  const std::string& path = split->positional[0];

  ShortcutTable table;
  int32_t count = 0;
  CliReporter fileReporter;
  bool linesLeftUnread = false;
  // Zero means the file was read. The result is kept rather than acted on at once, because ending
  // early needs the document and the download, both built below.
  const bool read = ReadShortcutFile(path, table, count, fileReporter, &linesLeftUnread) == 0;
  // Only the entries the file filled are copied, not the whole table: a count of 3 takes the first
  // three, and a failed read takes none, whatever the count holds.
  SpeciesAll download(std::vector<ShortcutEntry>(table.begin(), table.begin() + (read ? count : 0)),
                      path);
  RunDocument document(download.command(), options->reportPath);
  if (!read) return document.endEarly(kFailure, fileReporter.lastLine(), download);
  // Unread lines are no failure: the note is shown and the entries that were read still go to the
  // boards.
  if (linesLeftUnread) fileReporter.showMessage(MessageKind::Note, kShortcutLinesNotReadText, "");

  // The table as shortcuts prints it: position label, code, name.
  const std::vector<ShortcutEntry>& entries = download.entries();
  // The index picks both the entry and its label, so there must be no more entries than position
  // labels.
  for (size_t i = 0; i < entries.size(); ++i)
    std::fprintf(TextOut(), "%c\t%s\t%s\n", kPositionLabels[i], entries[i].code.c_str(),
                 entries[i].name.c_str());
  // Flushed so that the table is out of the buffer before the refusal or the run prints anything.
  std::fflush(TextOut());
  // A table no board can take is refused once, before any port is touched.
  if (std::optional<std::string> refusal = SpeciesTableRefusal(entries)) {
    // Shown before the document ends, since the document takes its message from the reporter's
    // last line.
    fileReporter.showMessage(MessageKind::Failure, *refusal, kSpeciesDownloadCaption);
    return document.endEarly(kFailure, fileReporter.lastLine(), download);
  }

  const std::optional<std::vector<PortIdentity>> chosen = BoardPorts(env, options->only);
  if (!chosen) return document.endEarly(kFailure, "", download);
  AllBoardsRun run(PortNames(*chosen), download.words(), /*namesBoards=*/true, download.rowTotal());
  const int code = run.run(env, *chosen, download);
  // The run's code goes through the document, whose own return value is the exit status.
  return document.end(code, *chosen, run.result(), download);
}

}  // namespace

extern const Command kShortcutsAllCommand{
    "shortcuts-all",
    "shortcuts-all FILE [--only PATTERN] [--report FILE]  download a shortcut file to every board "
    "at once",
    RunShortcutsAll};

}  // namespace doraviz::cli
