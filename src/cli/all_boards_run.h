#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/live_table.h"
#include "cli/stop_signals.h"
#include "core/every_board/board_ledger.h"
#include "core/every_board/each_board_at_once.h"
#include "core/every_board/every_board_words.h"
#include "core/probe/probe_boards.h"
#include "core/every_board/every_board_json.h"
#include "core/status/status_query.h"

namespace doraviz::cli {

// Creates the folder of a run's files if it is missing. False, with a message, when it cannot be
// had.
bool MakeFolder(const std::string& folder);

// One run of a command on every board at once (retrieve-all, shortcuts-all, firmware-all) as the
// command line shows it: the core's ledger of the run (BoardLedger) decides, and this prints it:
// the live table, and the probe log and status lines on stdout in the order of the port list once
// the last port's probe, and then the last board's status, is in; at the end each board's outcome,
// the ports that could not be opened and the count. The command's observer hands the workers'
// calls on to the ledger.
class AllBoardsRun final : private BoardLedgerView {
 public:
  // `namesBoards`: each outcome line starts with the board's port and type. `total`: what each
  // board's row counts up to where its status does not say (BoardLedger).
  AllBoardsRun(const std::vector<std::string>& ports, const EveryBoardWords& words,
               bool namesBoards, int32_t total = 0);

  BoardLedger& ledger() { return ledger_; }
  LiveTable& table() { return table_; }

  // After the workers, with what became of every port: the table's last state, then one outcome
  // line per board found, each port that could not be opened with its cause (on stderr), the
  // count, and the failures told after it. A board that a stop cut short says where it stopped.
  // Returns the exit code: 0 only when every board found succeeded, every port could be opened
  // and no board failed after its outcome.
  template <typename Result>
  int finish(const std::vector<BoardAtOnce<Result>>& boards) {
    result_ = ledger_.finish(PortEnds(boards));
    return print(result_);
  }

  // The run's result once finish has run: each port's end and the counts, for its document.
  const EveryBoardResult& result() const { return result_; }

  // The type name of the status line: the board's bytes as text with its control characters
  // written out, or "????" for a rejected reply. Its files take StatusFileTypeName.
  static std::string TypeName(const StatusAnswer& answer);

 private:
  static std::vector<BoardRow> ProbingRows(const std::vector<std::string>& ports);
  // The outcome lines, the count and the failures after it; the exit code.
  int print(const EveryBoardResult& result);

  // What the ledger tells, shown in the table or printed.
  void probeEnded(size_t index, const PortProbe& probe) override;
  void allProbed(const std::vector<ProbeOutcome>& outcomes) override;
  void statusIn(size_t index, const std::optional<StatusAnswer>& answer, const BoardRecord& record,
                const std::string& state) override;
  void allStatusesIn(const std::vector<std::string>& statusLines) override;
  void working(size_t index, const BoardRecord& record, const std::string& state) override;
  void boardSkipped(size_t index, const std::string& state) override;
  void progressMoved(size_t index, int32_t received) override;
  void outcome(size_t index, const BoardRecord& record) override;

  const std::vector<std::string>& ports_;
  const bool namesBoards_;
  LiveTable table_;
  BoardLedger ledger_;
  std::vector<ProbeOutcome> outcomes_;  // set once every probe is in, before the status lines
  EveryBoardResult result_;             // set by finish
};

// What every command's observer of an operation on every board at once tells its run's ledger
// alike, for `Observer`, the operation's observer (RetrieveObserver, ShortcutsObserver,
// FirmwareObserver): the probes, the statuses and each board's reporter. (A stop signal reaches
// the work through the environment's stop.) The command adds what its operation asks, and what a
// board's row counts.
template <typename Observer>
class AllBoardsObserver : public Observer {
 public:
  void probed(size_t index, const PortProbe& probe) final { ledger().probed(index, probe); }

  void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                   const std::string& error) final {
    ledger().statusEnded(index, answer, error);
  }

  Reporter& reporter(size_t index) final { return ledger().reporter(index); }

  void skipped(size_t index, const std::string& why) final { ledger().skipped(index, why); }

 protected:
  explicit AllBoardsObserver(AllBoardsRun& run) : run_(run) {}

  BoardLedger& ledger() { return run_.ledger(); }

  AllBoardsRun& run_;
};

}  // namespace doraviz::cli
