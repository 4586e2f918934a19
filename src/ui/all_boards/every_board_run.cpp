#include "ui/all_boards/every_board_run.h"

#include <QDateTime>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/manage/firmware_update.h"
#include "core/manage/species_download.h"
#include "core/parallel/each_board_at_once.h"
#include "core/platform/file_paths.h"
#include "core/retrieval/records_file_name.h"
#include "core/retrieval/upload.h"
#include "core/status/status_query.h"
#include "ui/all_boards/boards_table.h"
#include "ui/common/progress_bar.h"
#include "ui/common/ui_thread.h"

namespace doraviz::ui {

using Action = AllBoardsRequest::Action;

// A board's reporter: its progress moves its row's bar, and its first word on the operation's end
// (a success or a failure; a note decides nothing) is the row's outcome. Called from the board's
// worker alone; read on the user-interface thread once the workers have ended.
class EveryBoardRun::RowReporter final : public Reporter {
 public:
  RowReporter(BoardsTable& table, int row, Delivery progress, std::string failureCaption)
      : table_(table), row_(row), progress_(progress), failureCaption_(std::move(failureCaption)) {}

  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    if (kind == MessageKind::Note) return;
    end(kind == MessageKind::Success, text, caption.empty() ? kProgramName : caption);
  }
  // Whatever the operator was to be asked was asked once, before any board was touched; a
  // question a board's operation asks after that gets the safe answer.
  bool askYesNo(const std::string& /*text*/, const std::string& /*caption*/) override {
    return false;
  }
  void setProgressRange(int32_t low, int32_t high) override {
    count_ = high;
    BoardsTable* table = &table_;
    const int row = row_;
    CallOnUiThread(table, progress_,
                   [table, row, low, high] { SetProgressRange(*table->bar(row), low, high); });
  }
  void setProgressPosition(int32_t position) override {
    // The upload puts its bar back to 0 after its outcome; the row keeps the count it reached.
    if (ended_) return;
    received_ = position;
    BoardsTable* table = &table_;
    const int row = row_;
    CallOnUiThread(table, progress_,
                   [table, row, position] { SetProgressPosition(*table->bar(row), position); });
  }

  // Ends the row without a message of the operation's own: it failed where the windows stay
  // silent, or never began.
  void failSilently(const std::string& cause) { end(false, cause, failureCaption_); }
  // The operation failed for `cause`: ends the row as failSilently does when no message told the
  // outcome, and otherwise adds the cause to a failure's message that does not tell it yet
  // ("File Open Error: Unable to create output file; CAUSE").
  void failWithCause(const std::string& cause) {
    if (!ended_) return failSilently(cause);
    if (complete_ || cause.empty() || detail_.find(cause) != std::string::npos) return;
    detail_ += "; " + cause;
    showOutcome();
  }

  bool ended() const { return ended_; }
  bool complete() const { return complete_; }
  // The whole message: "Upload complete: 300 records uploaded to ...".
  const std::string& detail() const { return detail_; }
  int32_t count() const { return count_; }
  int32_t received() const { return received_; }

 private:
  void end(bool complete, const std::string& text, const std::string& caption) {
    if (ended_) return;  // the first word on the operation is its outcome
    ended_ = true;
    complete_ = complete;
    detail_ = caption + ": " + text;
    shown_ = complete ? "done" : "failed: " + text;
    showOutcome();
  }

  void showOutcome() {
    BoardsTable* table = &table_;
    const int row = row_;
    const QString shown = QString::fromStdString(shown_);
    const QString detail = QString::fromStdString(detail_);
    CallOnUiThread(table, Delivery::Posted,
                   [table, row, shown, detail] { table->setOutcome(row, shown, detail); });
  }

  BoardsTable& table_;
  const int row_;
  const Delivery progress_;
  const std::string failureCaption_;
  bool ended_ = false;
  bool complete_ = false;
  std::string shown_;  // what the row says
  std::string detail_;
  int32_t count_ = 0;
  int32_t received_ = 0;
};

struct EveryBoardRun::Port {
  std::unique_ptr<RowReporter> reporter;
  // How far the core's worker got, from its results.
  PortEnd end;
  // A stop had been asked for when the port's probe ended: it may have cut the probe short.
  bool probeStopped = false;
  // The row's count was to come from the board's status, which was not understood.
  bool countUnknown = false;
  std::unique_ptr<TraceFile> trace;
  std::string tracePath;
  bool traceFailed = false;
};

namespace {

// The words of each operation: the command line's, so that the window and retrieve-all,
// shortcuts-all and firmware-all tell the same outcomes alike. Find, the probe and status query
// alone, is the window's own.
const EveryBoardWords& WordsOf(Action action) {
  static const EveryBoardWords find{
      .failureCaption = kProgramName, .unended = "no status", .working = "found"};
  switch (action) {
    case Action::Find:
      return find;
    case Action::Retrieve:
      return RetrieveAllWords();
    case Action::Shortcuts:
      return ShortcutsAllWords();
    case Action::Firmware:
      break;
  }
  return FirmwareAllWords();
}

// The local time now, broken down as the files' names take it.
std::tm LocalTimeNow() {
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

std::string Counted(size_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

std::string UnusedPath(const std::string& path) {
  // Whatever stands at a name takes it, a link to nothing too: the file would be made where the
  // link points.
  auto taken = [](const std::string& candidate) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(PathFromUtf8(candidate), error));
  };
  std::string candidate = path;
  for (int n = 2; taken(candidate); ++n) candidate = NumberedPath(path, std::to_string(n));
  return candidate;
}

EveryBoardRun::EveryBoardRun(Environment& env, std::vector<std::string> ports,
                             AllBoardsRequest request, BoardsTable& table, Reporter& questions)
    : env_{env.serial, env.clock, stop_},
      ports_(std::move(ports)),
      request_(std::move(request)),
      words_(WordsOf(request_.action)),
      table_(table),
      questions_(questions),
      labels_(PortLabels(ports_)),
      started_(LocalTimeNow()),
      slots_(ports_.size()) {
  // The firmware update's progress is sent, as the single-board update's is: each board goes on
  // once its bar shows where it is, so a stop is never behind what the operator saw.
  const Delivery progress = request_.action == Action::Firmware ? Delivery::Sent : Delivery::Posted;
  for (size_t i = 0; i < ports_.size(); ++i)
    slots_[i].reporter =
        std::make_unique<RowReporter>(table_, static_cast<int>(i), progress, words_.failureCaption);
}

EveryBoardRun::~EveryBoardRun() = default;

namespace {

// How far each port's worker got, from the results of OnEveryBoardAtOnce or one of its wrappers.
template <typename Result, typename Port>
void KeepEnds(const std::vector<BoardAtOnce<Result>>& boards, std::vector<Port>& ports) {
  const std::vector<PortEnd> ends = PortEnds(boards);
  for (size_t i = 0; i < ends.size(); ++i) ports[i].end = ends[i];
}

}  // namespace

void EveryBoardRun::work() {
  switch (request_.action) {
    case Action::Find:
      // The probe and the status query alone: the operation after them does nothing.
      KeepEnds(
          OnEveryBoardAtOnce(env_, ports_, static_cast<RetrieveObserver&>(*this),
                             [](size_t, const std::string&, const StatusAnswer&) { return true; }),
          slots_);
      break;
    case Action::Retrieve:
      KeepEnds(RetrieveAtOnce(env_, ports_, *this), slots_);
      break;
    case Action::Shortcuts:
      KeepEnds(DownloadShortcutsAtOnce(env_, ports_, request_.entries, *this), slots_);
      break;
    case Action::Firmware:
      KeepEnds(UpdateFirmwareAtOnce(env_, ports_, request_.image, *this), slots_);
      break;
  }
}

void EveryBoardRun::stop() {
  stop_.request(SIGINT);  // as Ctrl-C asks the command line
}

void EveryBoardRun::noteProbeEnd(size_t index) {
  slots_[index].probeStopped = stop_.requested();
}

void EveryBoardRun::probed(size_t index, const PortProbe& probe) {
  // A stop refuses every open after it, and cuts a probe's read short.
  noteProbeEnd(index);
  const QString text = probe.outcome == ProbeOutcome::Found
                           ? QStringLiteral("asking its status")
                           : QString::fromStdString(ProbeOutcomeText(probe));
  BoardsTable* table = &table_;
  const int row = static_cast<int>(index);
  CallOnUiThread(table, Delivery::Posted, [table, row, text] { table->setOutcome(row, text); });
}

void EveryBoardRun::statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                                const std::string& error) {
  if (!answer) {
    slots_[index].reporter->failSilently(error);
    return;
  }
  slots_[index].countUnknown = words_.countFromStatus && !answer->status;
  // The shortcuts' row counts the entries the board has answered.
  if (request_.action == Action::Shortcuts)
    slots_[index].reporter->setProgressRange(0, static_cast<int32_t>(request_.entries.size()));
  BoardsTable* table = &table_;
  const int row = static_cast<int>(index);
  const QString type = QString::fromStdString(StatusTypeName(*answer));
  const QString line = QString::fromStdString(answer->line);
  const QString working =
      QString::fromStdString(words_.beforeWork.empty() ? words_.working : words_.beforeWork);
  CallOnUiThread(table, Delivery::Posted, [table, row, type, line, working] {
    table->setBoard(row, type, line);
    table->setOutcome(row, working);
  });
}

void EveryBoardRun::skipped(size_t index, const std::string& why) {
  BoardsTable* table = &table_;
  const int row = static_cast<int>(index);
  const QString text = QString::fromStdString("skipped: " + why);
  CallOnUiThread(table, Delivery::Posted, [table, row, text] { table->setOutcome(row, text); });
}

bool EveryBoardRun::updateConfirmed(const std::string& question) {
  return questions_.askYesNo(question, kFirmwareCaption);
}

Reporter& EveryBoardRun::reporter(size_t index) {
  return *slots_[index].reporter;
}

std::string EveryBoardRun::recordsPath(size_t index, const StatusAnswer& answer) {
  return UnusedRecordsPath(InFolder(
      request_.folder, RecordsFileName(StatusFileTypeName(answer), labels_[index], started_)));
}

void EveryBoardRun::uploadEnded(size_t index, const UploadResult& result) {
  if (result.code != 0) slots_[index].reporter->failWithCause(result.failure);
}

void EveryBoardRun::entriesSent(size_t index, size_t sent) {
  slots_[index].reporter->setProgressPosition(static_cast<int32_t>(sent));
}

void EveryBoardRun::downloadEnded(size_t index, const ShortcutsResult& result) {
  if (!result.complete)
    slots_[index].reporter->failSilently(result.openError.empty() ? "the download failed"
                                                                  : result.openError);
}

LinkLog* EveryBoardRun::traceLog(size_t index, const StatusAnswer& status) {
  // The board is about to hear its update: its row says so.
  BoardsTable* table = &table_;
  const int row = static_cast<int>(index);
  const QString working = QString::fromStdString(words_.working);
  CallOnUiThread(table, Delivery::Posted,
                 [table, row, working] { table->setOutcome(row, working); });
  if (request_.traceFolder.empty()) return &noTrace_;
  Port& port = slots_[index];
  // A new file, at a name nothing stood at: never one another user put there first.
  std::string why;
  std::FILE* file = CreateUnusedFile(
      InFolder(request_.traceFolder,
               RecordsFileName(StatusFileTypeName(status), labels_[index], started_, ".trace")),
      &port.tracePath, &why);
  if (!file) {
    port.reporter->failSilently(port.tracePath + ": the trace file cannot be created: " + why);
    return nullptr;
  }
  port.trace = std::make_unique<TraceFile>(file);
  return port.trace.get();
}

void EveryBoardRun::updateEnded(size_t index, const FirmwareResult& result) {
  Port& port = slots_[index];
  if (port.trace && !port.trace->close()) port.traceFailed = true;
  if (result.code != 0)
    port.reporter->failSilently(result.portError.empty() ? "the update failed" : result.portError);
}

std::optional<std::string> EveryBoardRun::stoppedWhere(size_t index) const {
  const Port& port = slots_[index];
  const PortEnd& end = port.end;
  if (end.probe.outcome != ProbeOutcome::Found) {
    if (!port.probeStopped || end.probe.outcome == ProbeOutcome::Skipped) return std::nullopt;
    return ProbeStoppedText(end.probe);
  }
  if (!end.stopped || port.reporter->complete()) return std::nullopt;
  // Find ends with the status query: a board that answered it was not cut short.
  if (request_.action == Action::Find && end.statusAnswered) return std::nullopt;
  return StoppedWhere(end, words_, port.reporter->received(),
                      port.countUnknown ? std::nullopt : std::optional(port.reporter->count()));
}

QString EveryBoardRun::finish() {
  size_t boards = 0, complete = 0, unopened = 0, unprobed = 0, traceFailures = 0, skipped = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    Port& port = slots_[i];
    const int row = static_cast<int>(i);
    if (port.traceFailed) ++traceFailures;
    if (!port.end.skipped.empty()) {
      const QString text = QString::fromStdString("skipped: " + port.end.skipped);
      table_.setOutcome(row, text, QString::fromStdString(words_.failureCaption) + ": " + text);
      ++boards;
      ++skipped;
      continue;
    }
    if (std::optional<std::string> where = stoppedWhere(i)) {
      // Its own failure followed from the stop; the message stays behind the row.
      const std::string& detail = port.reporter->detail();
      table_.setOutcome(row, QString::fromStdString(*where),
                        QString::fromStdString(detail.empty() ? *where : detail));
      // A port whose probe the stop cut short may hold a board or not.
      ++(port.end.probe.outcome == ProbeOutcome::Found ? boards : unprobed);
      continue;
    }
    if (port.end.probe.outcome == ProbeOutcome::CannotOpen) ++unopened;
    if (port.end.probe.outcome != ProbeOutcome::Found) continue;
    ++boards;
    if (request_.action == Action::Find) {
      if (port.end.statusAnswered) ++complete;
      continue;
    }
    if (!port.reporter->ended()) port.reporter->failSilently(words_.unended);
    if (port.reporter->complete()) ++complete;
  }

  std::string summary;
  if (request_.action == Action::Find && boards != 0) {
    summary = Counted(boards, "board") + " found on " + Counted(ports_.size(), "port");
    if (unopened != 0) summary += "; " + PortsNotOpened(unopened);
    if (unprobed != 0) summary += "; " + Counted(unprobed, "port") + " not probed to the end";
  } else {
    summary = EveryBoardSummary(complete, boards, unopened, words_, unprobed, skipped);
  }
  if (traceFailures != 0)
    summary += "; " + Counted(traceFailures, "trace") + " could not be written";
  if (stop_.requested())
    summary = "Stopped: " + summary + (words_.kept.empty() ? "" : "; " + words_.kept);
  return QString::fromStdString(summary);
}

}  // namespace doraviz::ui
