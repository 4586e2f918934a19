#pragma once

#include <QString>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/every_board/board_ledger.h"
#include "core/every_board/every_board_operation.h"
#include "core/link/environment.h"
#include "core/link/port_identity.h"
#include "core/link/stop_request.h"
#include "core/receipt/batch_report.h"
#include "core/report/reporter.h"
#include "ui/common/ui_thread.h"

namespace doraviz::ui {

class BoardsTable;

// One run of an operation on every board at once, as the All Boards dialog shows it. The operation
// is the core's (EveryBoardOperation: Find, Retrieve All, Download Shortcuts, Update Firmware),
// made by the dialog from what the operator chose; it works every board and tells the run's
// ledger (BoardLedger, the command line's too), which decides what each port's news means. This
// is the ledger's view: whatever it tells goes to that port's row of the table, posted to the
// dialog's thread (sent, where the operation's progress paces its boards). The board's own
// messages become its row's outcome instead of a box each. The run owns its stop and hands it to
// the work in its environment, as the command line hands its stop signals' one: from the moment
// it is requested no port is opened and no byte written, every port's read and wait ends within
// 50 ms, and every port's worker starts nothing further; so no board is sent a burn command after
// it.
class EveryBoardRun final : private BoardLedgerView {
 public:
  // `ports` are the listed ports, one row each of `table` from `firstRow` on; the table outlives
  // the run, as do `questions`: the dialog's boxes, which ask the operator the operation's one
  // question.
  EveryBoardRun(Environment& env, const std::vector<PortIdentity>& ports,
                std::unique_ptr<EveryBoardOperation> operation, BoardsTable& table,
                Reporter& questions, int firstRow = 0);
  ~EveryBoardRun() override;
  EveryBoardRun(const EveryBoardRun&) = delete;
  EveryBoardRun& operator=(const EveryBoardRun&) = delete;

  // On a worker: the operation on every listed port; returns when every port's worker has ended.
  void work();
  // On the user-interface thread while work() runs: every board stops where it stands. Returns at
  // once; work() returns soon after.
  void stop();
  bool stopping() const { return stop_.requested(); }
  // On the user-interface thread once work() has returned: each board's last word in its row
  // (where a stop found it, for a board it cut short), and the summary line.
  QString finish();

  // Once finish() has run: the run's JSON document, as the command line's every-board commands
  // print it, with the batch report's `stamp`.
  std::string report(const ReportStamp& stamp) const;

 private:
  // What the ledger tells, posted to the port's row.
  void probeEnded(size_t index, const PortProbe& probe) override;
  void statusIn(size_t index, const std::optional<StatusAnswer>& answer, const BoardRecord& record,
                const std::string& state) override;
  void working(size_t index, const BoardRecord& record, const std::string& state) override;
  void boardSkipped(size_t index, const std::string& state) override;
  void progressRange(size_t index, int32_t low, int32_t high) override;
  void progressMoved(size_t index, int32_t received) override;
  void outcome(size_t index, const BoardRecord& record) override;
  void outcomeGrew(size_t index, const BoardRecord& record) override;
  void restarting(size_t index, const BoardRecord& record) override;
  void answeredAgain(size_t index, const std::optional<StatusAnswer>& after,
                     const std::string& state) override;
  bool confirmed(const std::string& question, const std::string& caption) override;
  // Puts `text` (and `detail` behind it) in the row of port `index`, from any thread.
  void postOutcome(size_t index, const std::string& text, const std::string& detail = {});

  StopRequest stop_;
  Environment env_;  // the window's ports and clock, with the run's stop
  const std::vector<PortIdentity> ports_;
  const std::unique_ptr<EveryBoardOperation> operation_;
  const EveryBoardWords& words_;  // the operation's, as the command line words it
  BoardsTable& table_;
  const int firstRow_;
  Reporter& questions_;
  const Delivery progress_;  // how each board's progress reaches its bar
  BoardLedger ledger_;
  std::vector<PortEnd> ends_;  // how far each port's worker got, once work() has returned
  EveryBoardResult result_;    // set by finish()
  std::string summary_;        // the summary line finish() returned
};

// The local time now, broken down as the run's files' names take it.
std::tm LocalTimeNow();

}  // namespace doraviz::ui
