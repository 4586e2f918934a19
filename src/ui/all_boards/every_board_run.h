#pragma once

#include <QString>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/every_board/board_ledger.h"
#include "core/every_board/every_board_words.h"
#include "core/firmware/board_traces.h"
#include "core/firmware/firmware_all.h"
#include "core/firmware/firmware_update.h"
#include "core/link/environment.h"
#include "core/link/port_identity.h"
#include "core/link/stop_request.h"
#include "core/receipt/batch_report.h"
#include "core/retrieval/board_file_names.h"
#include "core/retrieval/retrieve_all.h"
#include "core/species/shortcut_file.h"
#include "core/species/species_all.h"
#include "ui/common/ui_thread.h"

namespace doraviz::ui {

class BoardsTable;

// What the operator asked of every board, with what it needs, checked before any port is
// touched.
struct AllBoardsRequest {
  enum class Action { Find, Retrieve, Shortcuts, Firmware };
  Action action = Action::Find;
  std::string folder;                  // Retrieve: where the records files go
  std::vector<ShortcutEntry> entries;  // Shortcuts: the table, read and refused by nothing
  FirmwareImage image;                 // Firmware: the image, read and checked once
  std::string traceFolder;             // Firmware: where each board's trace goes; empty for none
  // Firmware: each board's restart waited for and its version read back; nothing leaves it out.
  std::optional<FirmwareCheckTiming> check;
};

// One run of an operation on every board at once, as the All Boards dialog sees it. The operation
// is the core's (OnEveryBoardAtOnce and its three wrappers); this is its one observer, and the
// run's ledger (BoardLedger, the command line's too) decides what each port's news means. Whatever
// the ledger tells goes to that port's row of the table, posted to the dialog's thread (a firmware
// update's progress is sent, as the Manage Board dialog's is). The board's own messages become its
// row's outcome instead of a box each. The run owns its stop and hands it to the work in its
// environment, as the command line hands its stop signals' one: from the moment it is requested no
// port is opened and no byte written, every port's read and wait ends within 50 ms, and every
// port's worker starts nothing further; so no board is sent a burn command after it.
class EveryBoardRun final : public RetrieveObserver,
                            public ShortcutsObserver,
                            public FirmwareObserver,
                            private BoardLedgerView {
 public:
  // `ports` are the listed ports, one row each of `table` from `firstRow` on; the table outlives
  // the run, as do `questions`: the dialog's boxes, which ask the operator once before a firmware
  // update.
  EveryBoardRun(Environment& env, const std::vector<PortIdentity>& ports, AllBoardsRequest request,
                BoardsTable& table, Reporter& questions, int firstRow = 0);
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
  // The one time stamp of every file of the run, for the report's name.
  const std::tm& started() const { return started_; }
  const AllBoardsRequest& request() const { return request_; }

  // What the ports' workers report, each about its own port.
  void probed(size_t index, const PortProbe& probe) override;
  void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                   const std::string& error) override;
  void skipped(size_t index, const std::string& why) override;
  Reporter& reporter(size_t index) override;
  std::string recordsPath(size_t index, const StatusAnswer& answer) override;
  void uploadEnded(size_t index, const UploadResult& result) override;
  void entriesSent(size_t index, size_t sent) override;
  void downloadEnded(size_t index, const ShortcutsResult& result) override;
  bool updateConfirmed(const std::string& question) override;
  LinkLog* traceLog(size_t index, const StatusAnswer& status) override;
  void checkStarted(size_t index) override;
  void updateEnded(size_t index, const FirmwareResult& result) override;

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
  // Puts `text` (and `detail` behind it) in the row of port `index`, from any thread.
  void postOutcome(size_t index, const std::string& text, const std::string& detail = {});

  StopRequest stop_;
  Environment env_;  // the window's ports and clock, with the run's stop
  const std::vector<std::string> ports_;
  const AllBoardsRequest request_;
  const EveryBoardWords& words_;  // the operation's, as the command line words it
  BoardsTable& table_;
  const int firstRow_;
  Reporter& questions_;
  const std::vector<BoardFileLabel> labels_;  // what names each port's files
  const std::tm started_;                     // the one time stamp of every file of the run
  const Delivery progress_;                   // how each board's progress reaches its bar
  BoardLedger ledger_;
  BoardTraces traces_;
  std::vector<PortEnd> ends_;           // how far each port's worker got, once work() has returned
  std::vector<PortFirmware> firmware_;  // a firmware update's results, for its check
  // For the run's report, each port's own (written by its worker alone, read once work() has
  // returned): its board's status answer, its records file and its upload.
  struct PortReport {
    std::optional<StatusAnswer> status;
    std::string recordsPath;
    std::optional<UploadResult> upload;
  };
  std::vector<PortReport> reports_;
  EveryBoardResult result_;  // set by finish()
  std::string summary_;      // the summary line finish() returned
};

// `path`, or, where anything stands at that name already (a file, a folder, a link, to nothing
// too), the first free one of "NAME-2.EXT", "NAME-3.EXT", ...: a run never replaces a file nor
// makes one where a link points.
std::string UnusedPath(const std::string& path);

}  // namespace doraviz::ui
