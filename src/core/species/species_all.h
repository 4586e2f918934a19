#pragma once

#include <string>
#include <vector>

#include "core/every_board/each_board_at_once.h"
#include "core/every_board/every_board_operation.h"
#include "core/link/environment.h"
#include "core/report/reporter.h"
#include "core/species/shortcut_file.h"

namespace doraviz {

// How one board's species download ended: DownloadSpeciesTable's answer and, when its port could
// not be opened, the reason behind the message.
struct ShortcutsResult {
  bool complete = false;
  std::string openError;
};

using PortShortcuts = BoardAtOnce<ShortcutsResult>;

// What a caller of DownloadShortcutsAtOnce gives every port's worker, beside the probe and status
// of BoardsObserver. Each call comes from the worker of that port.
class ShortcutsObserver : public BoardsObserver {
 public:
  // The reporter of that board's download: its own, called from its worker alone.
  virtual Reporter& reporter(size_t index) = 0;
  // The board on port `index` has answered `sent` of the table's entries.
  virtual void entriesSent(size_t /*index*/, size_t /*sent*/) {}
  // The download of port `index` has ended.
  virtual void downloadEnded(size_t /*index*/, const ShortcutsResult& /*result*/) {}
};

// The shortcut table `entries` to every board on `ports`, at the same time (OnEveryBoardAtOnce):
// the probe, the status exchange and then exactly the single-board download (DownloadSpeciesTable),
// each board with its own copy of the table. Returns when every worker has ended, with what became
// of each port in the order of `ports`.
std::vector<PortShortcuts> DownloadShortcutsAtOnce(Environment& env,
                                                   const std::vector<std::string>& ports,
                                                   const std::vector<ShortcutEntry>& entries,
                                                   ShortcutsObserver& observer);

// The words of shortcuts-all and All Boards' Download Shortcuts.
const EveryBoardWords& ShortcutsAllWords();

// The species table `entries`, read once from `file` and refused by nothing (SpeciesTableRefusal),
// to every board at once (DownloadShortcutsAtOnce): each board's row counts the entries it has
// answered.
class SpeciesAll final : public EveryBoardOperation, private LedgerObserver<ShortcutsObserver> {
 public:
  // `file`: the shortcut file's path as the operator gave it, for the run's document.
  SpeciesAll(std::vector<ShortcutEntry> entries, std::string file);

  const char* command() const override { return "shortcuts-all"; }
  const EveryBoardWords& words() const override { return ShortcutsAllWords(); }
  int32_t rowTotal() const override { return static_cast<int32_t>(entries_.size()); }
  std::vector<PortEnd> run(Environment& env, const std::vector<PortIdentity>& ports,
                           BoardLedger& ledger) override;
  void writeRunMembers(JsonWriter& json) const override;

  const std::vector<ShortcutEntry>& entries() const { return entries_; }

 private:
  void entriesSent(size_t index, size_t sent) override;
  void downloadEnded(size_t index, const ShortcutsResult& result) override;

  const std::vector<ShortcutEntry> entries_;
  const std::string file_;
};

}  // namespace doraviz
