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
#include "cli/stop_signals.h"
#include "core/link/serial_link.h"
#include "core/manage/shortcut_file.h"
#include "core/manage/species_download.h"
#include "core/parallel/shortcuts_at_once.h"

namespace doraviz::cli {

namespace {

// One run of shortcuts-all as its workers report it: the table, the probe log and the status lines
// of AllBoardsRun, each board's row counting the entries it has answered.
class ShortcutsAllRun final : public ShortcutsObserver {
 public:
  ShortcutsAllRun(const std::vector<std::string>& ports, size_t entries)
      : entries_(static_cast<int32_t>(entries)),
        run_(ports, ShortcutsAllWords(), /*namesBoards=*/true) {}

  void probed(size_t index, const PortProbe& probe) override { run_.probed(index, probe); }

  void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                   const std::string& error) override {
    run_.statusEnded(index, answer, error, entries_);
  }

  Reporter& reporter(size_t index) override { return run_.reporter(index); }

  void entriesSent(size_t index, size_t sent) override {
    run_.table().setReceived(index, static_cast<int32_t>(sent));
  }

  // After a stop signal the ports fail at once, so every download stops by itself; the workers
  // start nothing further.
  bool stopRequested() override { return InterruptedExitCode().has_value(); }

  int finish(const std::vector<PortShortcuts>& downloads) {
    return run_.finish(PortEnds(
        downloads, [](const PortShortcuts& download) { return download.result.has_value(); }));
  }

 private:
  const int32_t entries_;
  AllBoardsRun run_;
};

int RunShortcutsAll(Environment& env, const CommandArgs& words) {
  const std::optional<std::vector<std::string>> args = PositionalArgs(words, 1);
  if (!args) return kUsage;
  const std::string& path = (*args)[0];

  ShortcutTable table;
  int32_t count = 0;
  CliReporter fileReporter;
  if (ReadShortcutFile(path, table, count, fileReporter) != 0) return kFailure;
  const std::vector<ShortcutEntry> entries(table.begin(), table.begin() + count);

  // The table as shortcuts prints it: position label, code, name.
  for (size_t i = 0; i < entries.size(); ++i)
    std::printf("%c\t%s\t%s\n", kPositionLabels[i], entries[i].code.c_str(),
                entries[i].name.c_str());
  std::fflush(stdout);
  // A table no board can take is refused once, before any port is touched.
  if (std::optional<std::string> refusal = SpeciesTableRefusal(entries)) {
    fileReporter.showMessage(MessageKind::Failure, *refusal, kSpeciesDownloadCaption);
    return kFailure;
  }

  std::vector<std::string> ports;
  if (!EnumerateSerialPorts(env.serial, ports)) {
    std::fprintf(stderr, "The serial ports cannot be listed.\n");
    return kFailure;
  }
  ShortcutsAllRun run(ports, entries.size());
  return run.finish(DownloadShortcutsAtOnce(env, ports, entries, run));
}

}  // namespace

extern const Command kShortcutsAllCommand{
    "shortcuts-all", "shortcuts-all FILE           download a shortcut file to every board at once",
    RunShortcutsAll};

}  // namespace doraviz::cli
