// shortcuts: the species shortcut file and its download from the command line.
#include <cstdio>
#include <span>

#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/stop_signals.h"
#include "core/manage/shortcut_file.h"
#include "core/manage/species_download.h"

namespace doraviz::cli {

namespace {

int RunShortcuts(Environment& env, const CommandArgs& words) {
  const std::optional<std::vector<std::string>> args = PositionalArgs(words, 2);
  if (!args) return kUsage;
  std::string portName = (*args)[0];
  const std::string& path = (*args)[1];

  ShortcutTable table;
  int32_t count = 0;
  CliReporter fileReporter;
  bool linesLeftUnread = false;
  if (ReadShortcutFile(path, table, count, fileReporter, &linesLeftUnread) != 0) return kFailure;
  if (linesLeftUnread) fileReporter.showMessage(MessageKind::Note, kShortcutLinesNotReadText, "");

  // The table as the dialog lists it: position label, code, name.
  for (int32_t i = 0; i < count; ++i) {
    const ShortcutEntry& entry = table[static_cast<size_t>(i)];
    std::printf("%c\t%s\t%s\n", kPositionLabels[static_cast<size_t>(i)], entry.code.c_str(),
                entry.name.c_str());
  }
  std::fflush(stdout);

  CliReporter reporter;
  std::span<ShortcutEntry> entries(table.data(), static_cast<size_t>(count));
  std::string openError;
  if (DownloadSpeciesTable(env, portName, entries, reporter, &openError)) return kSuccess;
  if (Interrupted()) {
    ReportInterrupted(kSpeciesDownloadCaption,
                      "the species table was not sent whole; the board may hold "
                      "part of it");
  } else if (!openError.empty()) {
    std::fprintf(stderr, "%s\n", openError.c_str());
  }
  return kFailure;
}

}  // namespace

extern const Command kShortcutsCommand{
    "shortcuts", "shortcuts PORT FILE          read a shortcut file, print it, download it",
    RunShortcuts};

}  // namespace doraviz::cli
