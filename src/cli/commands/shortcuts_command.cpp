// shortcuts: the species shortcut file and its download from the command line.
#include <cstdio>
#include <span>

#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/stop_signals.h"
#include "core/species/shortcut_file.h"
#include "core/species/species_download.h"
#include "core/species/species_json.h"

namespace doraviz::cli {

namespace {

// Under --json: the document of a shortcuts run that `succeeded` or not, with the table read.
void PrintShortcutsJson(const std::string& port, const BoardBeforeOperation& before, bool succeeded,
                        const std::string& message, const std::string& path,
                        std::span<const ShortcutEntry> entries) {
  // Reached both when the file could not be read, with no entries, and after the download was
  // tried, whether or not it went through.
  JsonWriter json;
  BeginBoardDocument(json, "shortcuts", port, before);
  WriteOutcomeMembers(json, SingleBoardOutcome(succeeded, before), message);
  json.member("file", path);
  WriteShortcutTableMember(json, entries);
  PrintJson(json.endObject());
}

int RunShortcuts(Environment& env, const CommandArgs& words) {
  const std::optional<std::vector<std::string>> args = PositionalArgs(words, 2);
  if (!args) return kUsage;
  std::string portName = (*args)[0];
  // A copy of the name as given, for the status query and the document; portName itself is the
  // variable handed to the download.
  const std::string listed = portName;
  const std::string& path = (*args)[1];

  ShortcutTable table;
  int32_t count = 0;
  CliReporter fileReporter;
  bool linesLeftUnread = false;
  if (ReadShortcutFile(path, table, count, fileReporter, &linesLeftUnread) != 0) {
    // The board is not asked: nothing was sent.
    if (JsonWanted()) {
      BoardBeforeOperation unasked;
      unasked.identity = IdentityOf(env, listed);
      // No port was tried, so none is reported as having failed to open; the failure told is the
      // file's.
      unasked.opened = true;
      PrintShortcutsJson(listed, unasked, false, fileReporter.lastLine(), path, {});
    }
    return kFailure;
  }
  if (linesLeftUnread) fileReporter.showMessage(MessageKind::Note, kShortcutLinesNotReadText, "");

  // The table as the dialog lists it: position label, code, name.
  for (int32_t i = 0; i < count; ++i) {
    const ShortcutEntry& entry = table[static_cast<size_t>(i)];
    std::fprintf(TextOut(), "%c\t%s\t%s\n", kPositionLabels[static_cast<size_t>(i)],
                 entry.code.c_str(), entry.name.c_str());
  }
  std::fflush(TextOut());

  // Asked before the download, so the document shows the board as it was until then. Without
  // --json no status is asked and this value goes unused.
  const BoardBeforeOperation before =
      JsonWanted() ? AskBeforeOperation(env, listed) : BoardBeforeOperation{};
  // A reporter of its own for the download, so that its last line cannot be the note about unread
  // lines from the file's reporter.
  CliReporter reporter;
  // A view of the first count entries, not a copy: the table has to outlive both the download and
  // the document.
  std::span<ShortcutEntry> entries(table.data(), static_cast<size_t>(count));
  std::string openError;
  const bool sent = DownloadSpeciesTable(env, portName, entries, reporter, &openError);
  std::string message = reporter.lastLine();
  // An interruption counts only if the table was not sent: one that comes after a complete
  // download leaves the run a success. It is tested before the open error, so an interrupted run
  // is told as interrupted even if both hold.
  if (!sent && Interrupted()) {
    const std::string kept = "the species table was not sent whole; the board may hold part of it";
    message = std::string(kSpeciesDownloadCaption) + ": " + kept;
    ReportInterrupted(kSpeciesDownloadCaption, kept);
  } else if (!sent && !openError.empty()) {
    // The open error replaces the reporter's last line and is printed here; with neither an
    // interruption nor an open error, the reporter's line stands as the message.
    message = openError;
    std::fprintf(stderr, "%s\n", openError.c_str());
  }
  if (JsonWanted()) PrintShortcutsJson(listed, before, sent, message, path, entries);
  // The exit status follows the download alone; lines left unread in the file do not change it.
  return sent ? kSuccess : kFailure;
}

}  // namespace

extern const Command kShortcutsCommand{
    "shortcuts", "shortcuts PORT FILE          read a shortcut file, print it, download it",
    RunShortcuts};

}  // namespace doraviz::cli
