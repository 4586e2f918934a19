#include "ui/all_boards/all_boards_dialog.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/link/port_list_changes.h"
#include "core/link/serial_link.h"
#include "core/retrieval/records_file_name.h"
#include "doraviz_version.h"
#include "ui/common/controls.h"
#include "ui/common/dialog_keys.h"
#include "ui/common/dialog_units.h"
#include "ui/common/file_dialogs.h"
#include "ui/common/resource_ids.h"
#include "ui/common/window_reporter.h"
#include "ui/manage/shortcut_list.h"

namespace doraviz::ui {

AllBoardsDialog::AllBoardsDialog(Environment& env, WindowServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      env_(env),
      services_(services),
      questions_(this, services_.messageBoxes) {
  setObjectName(QString::number(res::kAllBoardsDialog));
  setWindowTitle(QStringLiteral("All Boards"));
  setFont(DialogFont(kShellDialogFont, 8));
  setModal(true);
  createControls();
}

AllBoardsDialog::~AllBoardsDialog() {
  portChanges_.reset();
  // A run still reporting to the table must end before any part of the dialog goes.
  if (run_) run_->stop();
  for (const std::unique_ptr<EveryBoardRun>& arrival : arrivals_) arrival->stop();
  workers_.waitForAll();
}

void AllBoardsDialog::createControls() {
  // In layout order, which is also the tab order.
  table_ = Named(new BoardsTable(this), res::kBoardsTable);
  // Two lines: a summary after a stop says what every board kept.
  summary_ = Named(new QLabel(this), res::kSummaryLine);
  summary_->setWordWrap(true);
  summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  for (const AllBoardsOperation& operation : AllBoardsOperations()) {
    QPushButton* button = Button(QString::fromUtf8(operation.caption), operation.controlId, this);
    connect(button, &QPushButton::clicked, this, [this, &operation] { runOperation(operation); });
    operationButtons_.push_back(button);
  }
  stopButton_ = Button(QStringLiteral("Stop"), res::kStopButton, this);
  stopButton_->setEnabled(false);
  saveReportButton_ = Button(QStringLiteral("Save Report..."), res::kSaveReportButton, this);
  saveReportButton_->setEnabled(false);  // until a run has ended
  traceCheck_ = Named(new QCheckBox(QStringLiteral("Trace each update"), this), res::kTraceCheck);
  checkAfterUpdate_ = Named(new QCheckBox(QStringLiteral("Check versions after an update"), this),
                            res::kAllCheckAfterUpdate);
  checkAfterUpdate_->setChecked(true);
  checkAfterUpdate_->setToolTip(
      QStringLiteral("After the burn, wait for each board to restart and read its firmware version "
                     "back. A new version shows the board took the new firmware; it does not show "
                     "which image it burned. Clear it for boards that need a power cycle."));

  shortcutsGroup_ = new QGroupBox(QStringLiteral("Species Shortcuts"), this);
  shortcutsGroup_->setObjectName(QStringLiteral("speciesShortcutsGroup"));
  shortcutsGroup_->lower();  // a frame behind the list it surrounds
  shortcutList_ = MakeShortcutList(res::kAllShortcutList, this);
  SetShortcutColumns(*shortcutList_);

  // The layout's own size is the smallest; the dialog can be made larger.
  const DialogUnits du(font());
  setMinimumSize(du.size(360, 280));
  resize(minimumSize());
  placeControls();

  QList<QWidget*> tabOrder = {table_};
  for (QPushButton* button : operationButtons_) tabOrder.push_back(button);
  tabOrder += {traceCheck_, checkAfterUpdate_, stopButton_, saveReportButton_, shortcutList_};
  for (qsizetype i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  connect(stopButton_, &QPushButton::clicked, this, &AllBoardsDialog::OnStop);
  connect(saveReportButton_, &QPushButton::clicked, this, &AllBoardsDialog::OnSaveReport);
}

// The layout in dialog units at the smallest size; the table takes all the dialog grows by, and
// what is below it keeps to the bottom edge, widening with the dialog where it is text.
void AllBoardsDialog::placeControls() {
  const DialogUnits du(font());
  const QSize smallest = du.size(360, 280);
  const int wider = std::max(0, width() - smallest.width());
  const int taller = std::max(0, height() - smallest.height());
  const auto below = [&](int x, int y, int w, int h, bool widens = false) {
    return du.rect(x, y, w, h).translated(0, taller).adjusted(0, 0, widens ? wider : 0, 0);
  };
  table_->setGeometry(du.rect(7, 7, 346, 140).adjusted(0, 0, wider, taller));
  summary_->setGeometry(below(7, 151, 346, 20, true));
  const std::span<const AllBoardsOperation> operations = AllBoardsOperations();
  for (size_t i = 0; i < operations.size(); ++i)
    operationButtons_[i]->setGeometry(below(operations[i].left, 176, operations[i].width, 14));
  stopButton_->setGeometry(below(305, 176, 48, 14));
  saveReportButton_->setGeometry(below(7, 191, 72, 14));
  traceCheck_->setGeometry(below(229, 193, 124, 10));
  checkAfterUpdate_->setGeometry(below(100, 193, 125, 10));
  shortcutsGroup_->setGeometry(below(7, 206, 346, 67, true));
  shortcutList_->setGeometry(below(13, 217, 334, 50, true));
}

void AllBoardsDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  placeControls();
}

void AllBoardsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Every port is found and asked once as the dialog opens; its rows fill as the answers come.
  if (!initialised_) {
    initialised_ = true;
    portChanges_ = std::make_unique<PortChanges>(env_.serial);
    connect(portChanges_.get(), &PortChanges::changed, this, &AllBoardsDialog::followPorts);
    runOperation(AllBoardsOperations().front());
  }
}

void AllBoardsDialog::runOperation(const AllBoardsOperation& operation) {
  if (working()) return;
  OperationChoice choice{
      *this, services_, *shortcutList_, traceCheck_->isChecked(),
      checkAfterUpdate_->isChecked() ? std::optional(checkTiming_) : std::nullopt};
  if (std::unique_ptr<EveryBoardOperation> chosen = operation.gather(choice))
    start(std::move(chosen), std::move(choice.reportPlace));
}

void AllBoardsDialog::OnStop() {
  if (!working()) return;
  stopButton_->setEnabled(false);
  if (run_ && !run_->stopping()) {
    summary_->setText(QStringLiteral("Stopping..."));
    run_->stop();
  }
  for (const std::unique_ptr<EveryBoardRun>& arrival : arrivals_) arrival->stop();
}

void AllBoardsDialog::start(std::unique_ptr<EveryBoardOperation> operation,
                            ReportPlace reportPlace) {
  // One operation at a time, and none while a port that came is probed (its rows stay); the
  // buttons are off meanwhile anyway.
  if (working()) return;
  std::vector<std::string> ports;
  if (!EnumerateSerialPorts(env_.serial, ports)) {
    table_->setPorts({});
    summary_->setText(QString::fromUtf8(kPortsNotListed));
    return;
  }
  // One row per device: a board behind two names (a virtual port and its device) would be worked
  // twice, and its second worker refused the port.
  const std::vector<PortIdentity> boards = OneNamePerDevice(env_.serial.identifyPorts(ports));
  table_->setPorts(boards);
  summary_->clear();
  stamp_ = StartReportStamp(DORAVIZ_VERSION);
  reportPlace_ = std::move(reportPlace);
  run_ = std::make_unique<EveryBoardRun>(env_, boards, std::move(operation), *table_, questions_);
  launch(run_.get());
  updateWorking();
}

void AllBoardsDialog::launch(EveryBoardRun* run) {
  workers_.start([this, run] {
    run->work();
    // Queued after every row update the run posted, which the thread's queue keeps in order.
    QMetaObject::invokeMethod(
        this, [this, run] { runEnded(run); }, Qt::QueuedConnection);
  });
}

void AllBoardsDialog::runEnded(EveryBoardRun* run) {
  // Every port's worker has ended and every row update it posted has been shown.
  if (run == run_.get()) {
    QString summary = run_->finish();
    stamp_.ended = std::time(nullptr);
    lastReport_ = run_->report(stamp_);
    // A Retrieve All leaves its report beside the records files, named as they are for the run.
    if (!reportPlace_.folder.empty()) {
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &reportPlace_.started);
      const std::string path =
          UnusedPath(InFolder(reportPlace_.folder, std::string("report_") + stamp + ".json"));
      std::string why;
      if (!WriteReportFile(path, lastReport_, &why))
        summary +=
            QStringLiteral("; the report could not be written: ") + QString::fromStdString(why);
    }
    summary_->setText(summary);
    run_.reset();
  } else {
    for (auto arrival = arrivals_.begin(); arrival != arrivals_.end(); ++arrival) {
      if (arrival->get() != run) continue;
      (*arrival)->finish();  // its rows' last words; the summary stays the operation's
      arrivals_.erase(arrival);
      break;
    }
  }
  updateWorking();
}

void AllBoardsDialog::updateWorking() {
  const bool busy = working();
  if (busy == shownWorking_) return;
  shownWorking_ = busy;
  for (QPushButton* button : operationButtons_) button->setEnabled(!busy);
  traceCheck_->setEnabled(!busy);
  checkAfterUpdate_->setEnabled(!busy);
  stopButton_->setEnabled(busy);
  saveReportButton_->setEnabled(!busy && !lastReport_.empty());
  emit workingChanged(busy);
}

void AllBoardsDialog::followPorts() {
  std::vector<std::string> names;
  if (!EnumerateSerialPorts(env_.serial, names)) return;  // nothing known: the rows stay
  std::vector<PortIdentity> shown;
  std::vector<int> rows;
  for (int row = 0; row < table_->rows(); ++row) {
    if (table_->unplugged(row)) continue;
    shown.push_back(table_->port(row));
    rows.push_back(row);
  }
  const PortListChanges changes = ComparePortList(shown, env_.serial.identifyPorts(names));
  // A board at work on a port that went fails as an unplugged board does; its row says both.
  for (size_t gone : changes.gone) table_->setUnplugged(rows[gone]);
  if (changes.arrived.empty()) return;
  const int first = table_->addPorts(changes.arrived);
  arrivals_.push_back(std::make_unique<EveryBoardRun>(
      env_, changes.arrived, std::make_unique<FindAll>(), *table_, questions_, first));
  launch(arrivals_.back().get());
  updateWorking();
}

void AllBoardsDialog::done(int result) {
  // Closing while the boards work stops them as "Stop" does, then waits for the workers. The
  // port list is followed no more.
  portChanges_.reset();
  if (working()) OnStop();
  if (workers_.waitBeforeClosing([this](bool shown) { showWaitingNote(shown); }))
    QDialog::done(result);
}

void AllBoardsDialog::showWaitingNote(bool shown) {
  if (!waitingNote_)
    waitingNote_ = MakeWaitingNote(this, QStringLiteral("Waiting for the boards to stop..."),
                                   DialogUnits(font()).rect(90, 70, 179, 24));
  waitingNote_->setVisible(shown);
  if (shown) waitingNote_->raise();
}

void AllBoardsDialog::keyPressEvent(QKeyEvent* event) {
  // Enter clicks the push button that has the focus and nothing else: a stray Enter must not
  // close the dialog and stop an update. Esc closes it as the close box does.
  if (TakeEnterKey(*this, *event, [] {})) return;
  QDialog::keyPressEvent(event);
}

}  // namespace doraviz::ui
