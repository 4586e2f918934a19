#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/every_board/every_board_operation.h"
#include "core/firmware/firmware_check.h"
#include "core/link/environment.h"
#include "ui/all_boards/all_boards_operations.h"
#include "ui/all_boards/boards_table.h"
#include "ui/all_boards/every_board_run.h"
#include "ui/common/port_changes.h"
#include "ui/common/window_reporter.h"
#include "ui/common/window_services.h"
#include "ui/common/worker_tracker.h"

namespace doraviz::ui {

// The All Boards dialog: every listed port in a table, found and asked for its status at once when
// the dialog opens and again on "Find", and three operations on every board found at once:
// "Retrieve All...", "Download Shortcuts..." and "Update Firmware...". Its buttons are the rows of
// AllBoardsOperations(): each gathers what the operator chose and checks a file once for every
// board, and the core's every-board operation it makes runs on a worker (EveryBoardRun), whose
// rows show what each board's worker reports. "Stop", and closing the dialog
// while it works, stop every board as Ctrl-C stops the command line, and wait for the workers.
// While it is open the table follows the system's port list: a port that comes gets a row and is
// probed and asked for its status at once, one that goes says so in its row until the next
// operation lists the ports anew.
class AllBoardsDialog final : public QDialog {
  Q_OBJECT

 public:
  AllBoardsDialog(Environment& env, WindowServices services, QWidget* parent = nullptr);
  ~AllBoardsDialog() override;

  // While an operation runs, or a port that came is probed; their ports are held until they end.
  bool working() const { return run_ != nullptr || !arrivals_.empty(); }
  BoardsTable* table() { return table_; }

  // Every way of closing ends here: a run is stopped and waited for, with a note saying so.
  void done(int result) override;

 signals:
  // An operation began (true) or ended and released every port it held (false).
  void workingChanged(bool working);

 public slots:
  void OnStop();
  void OnSaveReport();

 public:
  // When the check after a firmware update asks the boards (tests make it quick).
  void setFirmwareCheckTiming(const FirmwareCheckTiming& timing) { checkTiming_ = timing; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void createControls();
  // The operation's button was pressed: what it gathers, run on every board.
  void runOperation(const AllBoardsOperation& operation);
  void placeControls();
  // The one place an operation starts: lists the ports, gives each a row and runs `operation` on
  // every one of them on a worker.
  void start(std::unique_ptr<EveryBoardOperation> operation, ReportPlace reportPlace = {});
  // Runs `run` on a worker; runEnded(run) follows once it has ended.
  void launch(EveryBoardRun* run);
  void runEnded(EveryBoardRun* run);
  // The controls and the main window told whether anything works now.
  void updateWorking();
  // The system's port list changed: rows for the ports that came, probed at once, and a word in
  // the rows of those that went.
  void followPorts();
  void showWaitingNote(bool shown);

  Environment& env_;
  WindowServices services_;
  WindowReporter questions_;  // what a run asks the operator, from its worker
  bool initialised_ = false;

  BoardsTable* table_ = nullptr;
  QLabel* summary_ = nullptr;
  std::vector<QPushButton*> operationButtons_;  // one per AllBoardsOperations(), in their order
  QPushButton* stopButton_ = nullptr;
  QPushButton* saveReportButton_ = nullptr;
  QCheckBox* traceCheck_ = nullptr;
  QGroupBox* shortcutsGroup_ = nullptr;
  QCheckBox* checkAfterUpdate_ = nullptr;  // read each board's version back after its burn
  FirmwareCheckTiming checkTiming_;
  QTreeWidget* shortcutList_ = nullptr;
  QLabel* waitingNote_ = nullptr;

  ReportStamp stamp_;                   // of the run under way, or the last one
  ReportPlace reportPlace_;             // of the run under way
  std::string lastReport_;              // the last run's report, for "Save Report..."
  std::unique_ptr<EveryBoardRun> run_;  // the operation under way, owned until its worker ended
  // The probes of ports that came while the dialog was open, each owned until its worker ended.
  std::vector<std::unique_ptr<EveryBoardRun>> arrivals_;
  bool shownWorking_ = false;                 // what the controls and workingChanged last said
  std::unique_ptr<PortChanges> portChanges_;  // while the dialog is open
  WorkerTracker workers_;  // last: destroyed first, so no worker outlives what it reports to
};

}  // namespace doraviz::ui
