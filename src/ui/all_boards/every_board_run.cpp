#include "ui/all_boards/every_board_run.h"

#include <QDateTime>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/every_board/each_board_at_once.h"
#include "core/every_board/every_board_json.h"
#include "core/firmware/firmware_json.h"
#include "core/firmware/firmware_update.h"
#include "core/platform/file_paths.h"
#include "core/retrieval/records_file_name.h"
#include "core/retrieval/records_json.h"
#include "core/retrieval/upload.h"
#include "core/species/species_download.h"
#include "core/species/species_json.h"
#include "core/status/status_query.h"
#include "ui/all_boards/boards_table.h"
#include "ui/common/progress_bar.h"
#include "ui/common/ui_thread.h"

namespace doraviz::ui {

using Action = AllBoardsRequest::Action;

namespace {

// The words of each operation: the command line's, so that the window and retrieve-all,
// shortcuts-all and firmware-all tell the same outcomes alike.
const EveryBoardWords& WordsOf(Action action) {
  switch (action) {
    case Action::Find:
      return FindAllWords();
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

// What each board's row counts up to where its status does not say: the entries or image bytes
// to send.
int32_t RowTotal(const AllBoardsRequest& request) {
  switch (request.action) {
    case Action::Shortcuts:
      return static_cast<int32_t>(request.entries.size());
    case Action::Firmware:
      return static_cast<int32_t>(request.image.bytes.size());
    case Action::Find:
    case Action::Retrieve:
      break;
  }
  return 0;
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

EveryBoardRun::EveryBoardRun(Environment& env, const std::vector<PortIdentity>& ports,
                             AllBoardsRequest request, BoardsTable& table, Reporter& questions,
                             int firstRow)
    : env_{env.serial, env.clock, stop_},
      ports_(PortNames(ports)),
      request_(std::move(request)),
      words_(WordsOf(request_.action)),
      table_(table),
      firstRow_(firstRow),
      questions_(questions),
      labels_(BoardFileLabels(ports)),
      started_(LocalTimeNow()),
      // The firmware update's progress is sent, as the single-board update's is: each board goes
      // on once its bar shows where it is, so a stop is never behind what the operator saw.
      progress_(request_.action == Action::Firmware ? Delivery::Sent : Delivery::Posted),
      ledger_(ports_.size(), words_, stop_, *this, RowTotal(request_)),
      traces_(request_.traceFolder, ports, started_),
      reports_(ports_.size()) {}

EveryBoardRun::~EveryBoardRun() = default;

void EveryBoardRun::work() {
  switch (request_.action) {
    case Action::Find:
      // The probe and the status query alone: the operation after them does nothing.
      ends_ = PortEnds(
          OnEveryBoardAtOnce(env_, ports_, static_cast<RetrieveObserver&>(*this),
                             [](size_t, const std::string&, const StatusAnswer&) { return true; }));
      break;
    case Action::Retrieve:
      ends_ = PortEnds(RetrieveAtOnce(env_, ports_, *this));
      break;
    case Action::Shortcuts:
      ends_ = PortEnds(DownloadShortcutsAtOnce(env_, ports_, request_.entries, *this));
      break;
    case Action::Firmware:
      firmware_ = UpdateFirmwareAtOnce(env_, ports_, request_.image, *this, request_.check);
      ends_ = PortEnds(firmware_);
      break;
  }
}

void EveryBoardRun::stop() {
  stop_.request(SIGINT);  // as Ctrl-C asks the command line
}

void EveryBoardRun::postOutcome(size_t index, const std::string& text, const std::string& detail) {
  BoardsTable* table = &table_;
  const int row = firstRow_ + static_cast<int>(index);
  const QString shown = QString::fromStdString(text);
  const QString behind = QString::fromStdString(detail);
  CallOnUiThread(table, Delivery::Posted,
                 [table, row, shown, behind] { table->setOutcome(row, shown, behind); });
}

void EveryBoardRun::probed(size_t index, const PortProbe& probe) {
  ledger_.probed(index, probe);
}

void EveryBoardRun::statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                                const std::string& error) {
  reports_[index].status = answer;
  ledger_.statusEnded(index, answer, error);
}

void EveryBoardRun::skipped(size_t index, const std::string& why) {
  ledger_.skipped(index, why);
}

bool EveryBoardRun::updateConfirmed(const std::string& question) {
  return questions_.askYesNo(question, kFirmwareCaption);
}

Reporter& EveryBoardRun::reporter(size_t index) {
  return ledger_.reporter(index);
}

std::string EveryBoardRun::recordsPath(size_t index, const StatusAnswer& answer) {
  reports_[index].recordsPath = UnusedRecordsPath(InFolder(
      request_.folder, BoardFileName(labels_[index], StatusFileTypeName(answer), started_)));
  return reports_[index].recordsPath;
}

void EveryBoardRun::uploadEnded(size_t index, const UploadResult& result) {
  reports_[index].upload = result;
  if (result.code != 0) ledger_.failWithCause(index, result.failure);
}

void EveryBoardRun::entriesSent(size_t index, size_t sent) {
  ledger_.progressed(index, static_cast<int32_t>(sent));
}

void EveryBoardRun::downloadEnded(size_t index, const ShortcutsResult& result) {
  ledger_.downloadEnded(index, result);
}

LinkLog* EveryBoardRun::traceLog(size_t index, const StatusAnswer& status) {
  return ledger_.updateStarts(index, status, traces_);
}

void EveryBoardRun::checkStarted(size_t index) {
  BoardsTable* table = &table_;
  const int row = static_cast<int>(index);
  CallOnUiThread(table, Delivery::Posted, [table, row] {
    table->setOutcome(row, QStringLiteral("waiting for the board to restart"));
  });
}

void EveryBoardRun::updateEnded(size_t index, const FirmwareResult& result) {
  ledger_.updateEnded(index, result, traces_);
  if (!result.check) return;
  // The row tells what the restart showed, and its Status column the board as it answered then.
  const FirmwareCheck& check = *result.check;
  if (!check.statusAfter) return;
  BoardsTable* table = &table_;
  const int row = static_cast<int>(index);
  const QString type = QString::fromStdString(StatusTypeName(*check.statusAfter));
  const QString line = QString::fromStdString(check.statusAfter->line);
  CallOnUiThread(table, Delivery::Posted,
                 [table, row, type, line] { table->setBoard(row, type, line); });
}

void EveryBoardRun::probeEnded(size_t index, const PortProbe& probe) {
  postOutcome(index,
              probe.outcome == ProbeOutcome::Found ? "asking its status" : ProbeOutcomeText(probe));
}

void EveryBoardRun::statusIn(size_t index, const std::optional<StatusAnswer>& answer,
                             const BoardRecord& record, const std::string& state) {
  if (!answer) return;  // its outcome follows
  // The shortcuts' row counts the entries the board has answered.
  if (request_.action == Action::Shortcuts && record.count) progressRange(index, 0, *record.count);
  BoardsTable* table = &table_;
  const int row = firstRow_ + static_cast<int>(index);
  const QString type = QString::fromStdString(record.type);
  const QString line = QString::fromStdString(answer->line);
  const QString working = QString::fromStdString(state);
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

void EveryBoardRun::outcomeGrew(size_t index, const BoardRecord& record) {
  outcome(index, record);
}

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
  // After an update with the check, a board's row ends with what its restart showed.
  for (size_t i = 0; i < firmware_.size(); ++i) {
    const std::optional<FirmwareResult>& update = firmware_[i].result;
    if (!update || !update->check || !request_.check) continue;
    const std::string text = FirmwareCheckText(*update->check, *request_.check);
    table_.setOutcome(static_cast<int>(i), QString::fromStdString(text.substr(0, text.find(':'))),
                      QString(kFirmwareCheckCaption) + ": " + QString::fromStdString(text));
  }
  std::string summary = result.summary;
  if (result.failedAfterOutcome != 0)
    summary += "; " + Counted(result.failedAfterOutcome, "trace") + " could not be written";
  if (result.stopped)
    summary = "Stopped: " + summary + (words_.kept.empty() ? "" : "; " + words_.kept);
  // After an update with the check: what the boards run now, on a line of its own.
  if (request_.action == Action::Firmware && AnyBoardChecked(firmware_))
    summary += "\n" + std::string(kFirmwareCheckCaption) + ": " + FirmwareCheckSummary(firmware_);
  summary_ = summary;
  return QString::fromStdString(summary);
}

namespace {

// The command line's name of each operation.
const char* CommandOf(Action action) {
  switch (action) {
    case Action::Find:
      return "find";
    case Action::Retrieve:
      return "retrieve-all";
    case Action::Shortcuts:
      return "shortcuts-all";
    case Action::Firmware:
      break;
  }
  return "firmware-all";
}

}  // namespace

std::string EveryBoardRun::report(const ReportStamp& stamp) const {
  const std::vector<PortIdentity> identities = env_.serial.identifyPorts(ports_);
  std::vector<BoardEntry> boards;
  for (size_t i = 0; i < ports_.size(); ++i) {
    BoardEntry entry;
    entry.identity = i < identities.size() ? identities[i] : NameOnlyIdentity(ports_[i]);
    entry.status = reports_[i].status;
    if (i < result_.ports.size()) {
      entry.outcome = OutcomeOf(result_.ports[i]);
      entry.message = MessageOf(result_.ports[i], words_);
    }
    if (request_.action == Action::Retrieve && reports_[i].upload) {
      const std::string path = reports_[i].recordsPath;
      const UploadResult upload = *reports_[i].upload;
      entry.members = [path, upload](JsonWriter& json) {
        WriteRecordsFileMembers(json, path, upload.fileWritten, upload.partialPath,
                                upload.recordsReceived);
      };
    }
    boards.push_back(std::move(entry));
  }
  EveryBoardCounts counts = CountsOf(result_);
  counts.summary = summary_;
  const AllBoardsRequest& request = request_;
  return EveryBoardDocument(
      CommandOf(request.action), boards, counts,
      [&request](JsonWriter& json) {
        switch (request.action) {
          case Action::Find:
            break;
          case Action::Retrieve:
            json.member("folder", request.folder);
            break;
          case Action::Shortcuts:
            WriteShortcutTableMember(json, request.entries);
            break;
          case Action::Firmware:
            // The image's path is not kept: its name, as the dialog read it.
            WriteFirmwareImageMembers(json, request.image.name, &request.image);
            break;
        }
      },
      &stamp);
}

}  // namespace doraviz::ui
