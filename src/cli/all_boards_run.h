#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/live_table.h"
#include "core/every_board/board_ledger.h"
#include "core/every_board/every_board_operation.h"
#include "core/every_board/every_board_words.h"
#include "core/link/environment.h"
#include "core/link/port_identity.h"
#include "core/probe/probe_boards.h"
#include "core/status/status_query.h"

namespace doraviz::cli {

// Creates the folder of a run's files if it is missing. False, with a message, when it cannot be
// had.
bool MakeFolder(const std::string& folder);

// What every command on every board takes beside its own words: the ports (--only PATTERN) and
// the report's file (--report FILE, kReportOption).
struct EveryBoardOptions {
  std::optional<std::string> only;
  std::string reportPath;
};

// The every-board options of `split`; nothing, with the usage fault noted, when --only or --report
// was given empty.
std::optional<EveryBoardOptions> TakeEveryBoardOptions(const SplitArgs& split);

// One run of a command on every board at once (retrieve-all, shortcuts-all, firmware-all) as the
// command line shows it: the operation works every board and tells the core's ledger of the run
// (BoardLedger), which decides, and this prints it: the live table, and the probe log and status
// lines on stdout in the order of the port list once the last port's probe, and then the last
// board's status, is in; at the end each board's outcome, the ports that could not be opened and
// the count, then what the operation tells after it (the version check).
class AllBoardsRun final : private BoardLedgerView {
 public:
  // `namesBoards`: each outcome line starts with the board's port and type. `total`: what each
  // board's row counts up to where its status does not say (BoardLedger).
  AllBoardsRun(std::vector<std::string> ports, const EveryBoardWords& words, bool namesBoards,
               int32_t total = 0);

  BoardLedger& ledger() { return ledger_; }
  LiveTable& table() { return table_; }

  // The operator gave --yes: the operation's one question and every board's are answered yes.
  // Otherwise the one question is asked on a terminal, and goes on unasked where stdin or stderr
  // is not one (a script); a board's question gets the safe No.
  void assumeYes(bool yes);

  // Runs `operation` on `ports` (the run's, in its order) and prints it as it goes and at its end.
  // Returns the exit code: 0 only when every board found succeeded, every port could be opened,
  // no board failed after its outcome and what the operation tells after it did not fail.
  int run(Environment& env, const std::vector<PortIdentity>& ports, EveryBoardOperation& operation);

  // The run's result once it has ended: each port's end and the counts, for its document.
  const EveryBoardResult& result() const { return result_; }

 private:
  static std::vector<BoardRow> ProbingRows(const std::vector<std::string>& ports);
  // The outcome lines, the count and the failures after it; the exit code.
  int print(const EveryBoardResult& result);
  // After the run's own lines: each board's line ("PORT: Firmware Check: now runs ...") and its
  // summary; the exit code with its verdict.
  int printAfterword(const RunAfterword& afterword, int code);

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
  void restarting(size_t index, const BoardRecord& record) override;
  void answeredAgain(size_t index, const std::optional<StatusAnswer>& after,
                     const std::string& state) override;
  bool confirmed(const std::string& question, const std::string& caption) override;

  const std::vector<std::string> ports_;
  const bool namesBoards_;
  bool assumeYes_ = false;
  LiveTable table_;
  BoardLedger ledger_;
  std::vector<ProbeOutcome> outcomes_;  // set once every probe is in, before the status lines
  EveryBoardResult result_;             // set once the run has ended
};

}  // namespace doraviz::cli
