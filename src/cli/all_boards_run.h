#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/live_table.h"
#include "cli/row_reporter.h"
#include "cli/stop_signals.h"
#include "core/discovery/probe_boards.h"
#include "core/parallel/each_board_at_once.h"
#include "core/parallel/every_board_words.h"
#include "core/retrieval/records_file_name.h"
#include "core/status/status_query.h"

namespace doraviz::cli {

// Creates the folder of a run's files if it is missing. False, with a message, when it cannot be
// had.
bool MakeFolder(const std::string& folder);

// One run of a command on every board at once (retrieve-all, shortcuts-all, firmware-all) as its
// workers report it: the live table, each board's reporter, and the probe log and status lines,
// printed on stdout in the order of the port list once the last port's probe, and then the last
// board's status, is in. The command's observer hands the workers' calls on to it.
class AllBoardsRun {
 public:
  // `namesBoards`: each outcome line starts with the board's port and type.
  AllBoardsRun(const std::vector<std::string>& ports, const EveryBoardWords& words,
               bool namesBoards);

  void probed(size_t index, const PortProbe& probe);
  // `count` is the row's total: records to upload, entries to send.
  void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                   const std::string& error, int32_t count);
  // The operation leaves the board on port `index` alone: `why`; its row says so.
  void skipped(size_t index, const std::string& why);
  RowReporter& reporter(size_t index) { return *reporters_[index]; }
  LiveTable& table() { return table_; }

  // What the board on port `index` kept should a stop cut its operation short, told after where
  // the stop found it ("; the records received so far were written to FILE"). Called from that
  // board's worker alone.
  void keepAfterStop(size_t index, std::string kept) { keptAfterStop_[index] = std::move(kept); }
  // A failure of the board on port `index` that its outcome line does not tell ("FILE: the trace
  // could not be written"): a line on stderr after the count, and the run fails. Called from that
  // board's worker alone.
  void failAfterOutcome(size_t index, std::string line) {
    failedAfterOutcome_[index] = std::move(line);
  }

  // After the workers, with what became of every port: the table's last state, then one outcome
  // line per board found, each port that could not be opened with its cause (on stderr), the
  // count, and the failures told after it. A board that a stop cut short says where it stopped.
  // Returns the exit code: 0 only when every board found succeeded, every port could be opened
  // and no board failed after its outcome.
  template <typename Result>
  int finish(const std::vector<BoardAtOnce<Result>>& boards) {
    return finishPorts(PortEnds(boards));
  }

  // The type name of the status line: the board's bytes as text with its control characters
  // written out, or "????" for a rejected reply. Its files take StatusFileTypeName.
  static std::string TypeName(const StatusAnswer& answer);

 private:
  static std::vector<BoardRow> ProbingRows(const std::vector<std::string>& ports);
  int finishPorts(const std::vector<PortEnd>& ends);
  // The outcome lines and the count; the exit code.
  int printOutcomes(const std::vector<PortEnd>& ends);
  // Where the board on port `index` stopped: "stopped during the status query", ...
  std::string stoppedWhere(size_t index, const PortEnd& end) const;
  // Called with mutex_ held.
  void printStatusLinesWhenAllIn();

  const std::vector<std::string>& ports_;
  const EveryBoardWords& words_;
  const bool namesBoards_;
  LiveTable table_;
  std::vector<std::unique_ptr<RowReporter>> reporters_;
  // Each port's, written by its worker alone and read once the workers have ended.
  std::vector<std::string> keptAfterStop_;
  std::vector<std::string> failedAfterOutcome_;

  mutable std::mutex mutex_;  // guards what follows
  std::vector<ProbeOutcome> outcomes_;
  std::vector<std::string> statusLines_;
  std::vector<std::string> types_;
  size_t probesLeft_;
  size_t statusesLeft_ = 0;
  bool statusesPrinted_ = false;
};

// What every command's observer of an operation on every board at once tells its AllBoardsRun
// alike, for `Observer`, the operation's observer (RetrieveObserver, ShortcutsObserver,
// FirmwareObserver): the probes, the statuses and each board's reporter. (A stop signal reaches
// the work through the environment's stop.) The command adds what its operation asks, and what a
// board's row counts.
template <typename Observer>
class AllBoardsObserver : public Observer {
 public:
  void probed(size_t index, const PortProbe& probe) final { run_.probed(index, probe); }

  void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                   const std::string& error) final {
    run_.statusEnded(index, answer, error, answer ? rowCount(*answer) : 0);
  }

  Reporter& reporter(size_t index) final { return run_.reporter(index); }

  void skipped(size_t index, const std::string& why) final { run_.skipped(index, why); }

 protected:
  explicit AllBoardsObserver(AllBoardsRun& run) : run_(run) {}

  // The row's total for the board that gave `answer`: records to upload, entries or image bytes
  // to send.
  virtual int32_t rowCount(const StatusAnswer& answer) const = 0;

  AllBoardsRun& run_;
};

}  // namespace doraviz::cli
