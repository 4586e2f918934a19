/*
 * Carries one operation over a list of ports and turns its progress into changes of table rows.
 * work() runs the operation and keeps what it returns; meanwhile the callbacks, which may come
 * from worker threads, hand their row changes to the user-interface thread. finish() then settles
 * the rows and the summary from the ledger, and report() writes the document from what finish()
 * stored, so the three are called in that order. A port's index in the run becomes a table row by
 * adding firstRow_: index 2 of a run whose rows start at 5 is row 7.
 */
#include "ui/all_boards/every_board_run.h"

#include <QDateTime>
#include <csignal>
#include <utility>

#include "core/every_board/every_board_json.h"
#include "core/status/status_query.h"
#include "ui/all_boards/boards_table.h"
#include "ui/common/progress_bar.h"
#include "ui/common/ui_thread.h"

namespace doraviz::ui {

namespace {

// Adds a plain "s" unless the count is 1: "1 trace", "2 traces", "0 traces".
std::string Counted(size_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

std::tm LocalTimeNow() {
  // The clock is read once, so the date and the time belong to the same moment even at midnight.
  // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  const QDateTime now = QDateTime::currentDateTime();
  std::tm at{};
  at.tm_year = now.date().year() - 1900;
  at.tm_mon = now.date().month() - 1;
  at.tm_mday = now.date().day();
  at.tm_hour = now.time().hour();
  at.tm_min = now.time().minute();
  at.tm_sec = now.time().second();
  return at;
}

// The environment takes the caller's serial and clock but this run's own stop_, which the ledger
// shares, so stopping one run does not stop another. The later initialisers read operation_, as
// the parameter is empty once moved from. The table is held by reference and must outlive the run.
EveryBoardRun::EveryBoardRun(Environment& env, const std::vector<PortIdentity>& ports,
                             std::unique_ptr<EveryBoardOperation> operation, BoardsTable& table,
                             Reporter& questions, int firstRow)
    : env_{env.serial, env.clock, stop_},
      ports_(ports),
      operation_(std::move(operation)),
      words_(operation_->words()),
      table_(table),
      firstRow_(firstRow),
      questions_(questions),
      // Where the progress paces the boards (the firmware update, as the single-board update's
      // is), each board goes on once its bar shows where it is, so a stop is never behind what
      // the operator saw.
      progress_(operation_->progressPacesTheBoards() ? Delivery::Sent : Delivery::Posted),
      ledger_(ports_.size(), words_, stop_, *this, operation_->rowTotal()) {}

EveryBoardRun::~EveryBoardRun() = default;

void EveryBoardRun::work() {
  // Written on the worker and read by finish() with no lock, so finish() may be called only after
  // work() has returned.
  ends_ = operation_->run(env_, ports_, ledger_);
}

void EveryBoardRun::stop() {
  stop_.request(SIGINT);  // as Ctrl-C asks the command line
}

void EveryBoardRun::postOutcome(size_t index, const std::string& text, const std::string& detail) {
  BoardsTable* table = &table_;
  const int row = firstRow_ + static_cast<int>(index);
  const QString shown = QString::fromStdString(text);
  const QString behind = QString::fromStdString(detail);
  // The row and the converted strings are captured by value, because a posted call can run after
  // the caller's strings are gone.
  CallOnUiThread(table, Delivery::Posted,
                 [table, row, shown, behind] { table->setOutcome(row, shown, behind); });
}

bool EveryBoardRun::confirmed(const std::string& question, const std::string& caption) {
  return questions_.askYesNo(question, caption);
}

// A port that was found goes on to the status query; for the others the probe's text can stay as
// the row's last word, since finish() leaves rows without a board, or that could not be opened,
// untouched.
void EveryBoardRun::probeEnded(size_t index, const PortProbe& probe) {
  postOutcome(index,
              probe.outcome == ProbeOutcome::Found ? "asking its status" : ProbeOutcomeText(probe));
}

void EveryBoardRun::statusIn(size_t index, const std::optional<StatusAnswer>& answer,
                             const BoardRecord& record, const std::string& state) {
  if (!answer) return;  // its outcome follows
  BoardsTable* table = &table_;
  const int row = firstRow_ + static_cast<int>(index);
  const QString type = QString::fromStdString(record.type);
  const QString line = QString::fromStdString(answer->line);
  const QString working = QString::fromStdString(state);
  // Both changes go in one call, so the row is not painted with the new status beside the old
  // outcome.
  CallOnUiThread(table, Delivery::Posted, [table, row, type, line, working] {
    table->setBoard(row, type, line);
    table->setOutcome(row, working);
  });
}

void EveryBoardRun::working(size_t index, const BoardRecord& /*record*/, const std::string& state) {
  postOutcome(index, state);
}

void EveryBoardRun::boardSkipped(size_t index, const std::string& state) {
  postOutcome(index, state);
}

void EveryBoardRun::progressRange(size_t index, int32_t low, int32_t high) {
  BoardsTable* table = &table_;
  const int row = firstRow_ + static_cast<int>(index);
  // The bar is looked up inside the call, since widgets may be touched only on the user-interface
  // thread.
  CallOnUiThread(table, progress_,
                 [table, row, low, high] { SetProgressRange(*table->bar(row), low, high); });
}

void EveryBoardRun::progressMoved(size_t index, int32_t received) {
  BoardsTable* table = &table_;
  const int row = firstRow_ + static_cast<int>(index);
  CallOnUiThread(table, progress_,
                 [table, row, received] { SetProgressPosition(*table->bar(row), received); });
}

void EveryBoardRun::outcome(size_t index, const BoardRecord& record) {
  postOutcome(index, record.complete ? "done" : "failed: " + record.text, record.message());
}

// The whole outcome is posted again, so the message behind the row is replaced by the record's
// present one, not added to.
void EveryBoardRun::outcomeGrew(size_t index, const BoardRecord& record) {
  outcome(index, record);
}

void EveryBoardRun::restarting(size_t index, const BoardRecord& /*record*/) {
  postOutcome(index, "waiting for the board to restart");
}

void EveryBoardRun::answeredAgain(size_t index, const std::optional<StatusAnswer>& after,
                                  const std::string& /*state*/) {
  // The row's Status column shows the board as it answered after its restart; its last word
  // comes with the run's end.
  if (!after) return;
  BoardsTable* table = &table_;
  const int row = firstRow_ + static_cast<int>(index);
  const QString type = QString::fromStdString(StatusTypeName(*after));
  const QString line = QString::fromStdString(after->line);
  CallOnUiThread(table, Delivery::Posted,
                 [table, row, type, line] { table->setBoard(row, type, line); });
}

// Writes to the table directly, without CallOnUiThread, so it must run on the user-interface
// thread.
QString EveryBoardRun::finish() {
  result_ = ledger_.finish(ends_);
  const EveryBoardResult& result = result_;
  for (size_t i = 0; i < result.ports.size(); ++i) {
    const BoardEnd& port = result.ports[i];
    const int row = firstRow_ + static_cast<int>(i);
    switch (port.kind) {
      case BoardEnd::Kind::Skipped:
        table_.setOutcome(row, QString::fromStdString(port.where),
                          QString::fromStdString(port.message));
        break;
      case BoardEnd::Kind::Stopped:
      case BoardEnd::Kind::Unprobed:
        // Its own failure followed from the stop; the message stays behind the row.
        table_.setOutcome(row, QString::fromStdString(port.where),
                          QString::fromStdString(port.message.empty() ? port.where : port.message));
        break;
      // An operation whose words end with the status keeps the outcome its row already shows;
      // others get "done" or the failure.
      case BoardEnd::Kind::Ended:
        // The whole outcome, its notes too, behind the row.
        if (!words_.endsWithStatus)
          table_.setOutcome(
              row, QString::fromStdString(port.complete ? "done" : "failed: " + port.record.text),
              QString::fromStdString(port.message));
        break;
      case BoardEnd::Kind::NoBoard:
      case BoardEnd::Kind::CannotOpen:
        break;
    }
  }
  std::string summary = result.summary;
  // The trace count joins before the stop wraps the line, so a stopped run with 2 failures reads
  // "Stopped: ", the ledger's summary, "; 2 traces could not be written", then what was kept, if
  // anything.
  if (result.failedAfterOutcome != 0)
    summary += "; " + Counted(result.failedAfterOutcome, "trace") + " could not be written";
  if (result.stopped)
    summary = "Stopped: " + summary + (words_.kept.empty() ? "" : "; " + words_.kept);
  // What the operation tells after the run (the version check): each board's row ends with its
  // word, and its summary comes on a line of its own.
  if (const std::optional<RunAfterword> afterword = operation_->afterword()) {
    // Comes after the loop over the ports so that its word replaces the outcome set there. The row
    // shows the text up to its first colon and the whole on hovering; without a colon, find gives
    // npos and substr keeps the full text.
    for (const auto& [index, text] : afterword->boards)
      table_.setOutcome(firstRow_ + static_cast<int>(index),
                        QString::fromStdString(text.substr(0, text.find(':'))),
                        QString::fromStdString(afterword->caption + ": " + text));
    summary += "\n" + afterword->caption + ": " + afterword->summary;
  }
  // Kept for report(), with the additions made here that the ledger's own summary lacks.
  summary_ = summary;
  return QString::fromStdString(summary);
}

std::string EveryBoardRun::report(const ReportStamp& stamp) const {
  EveryBoardCounts counts = CountsOf(result_);
  // Replaces the counts' summary with the one finish() returned, so the report and the dialog tell
  // the same.
  counts.summary = summary_;
  const EveryBoardOperation& operation = *operation_;
  return EveryBoardDocument(
      operation.command(), EveryBoardEntries(ports_, result_, operation), counts,
      [&operation](JsonWriter& json) { operation.writeRunMembers(json); }, &stamp);
}

}  // namespace doraviz::ui
