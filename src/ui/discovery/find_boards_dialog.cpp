#include "ui/discovery/find_boards_dialog.h"

#include <QPushButton>
#include <QScrollBar>
#include <csignal>

#include "core/link/serial_link.h"
#include "core/probe/probe_at_once.h"
#include "ui/common/board_globals.h"
#include "ui/common/controls.h"
#include "ui/common/dialog_units.h"
#include "ui/common/resource_ids.h"
#include "ui/common/ui_thread.h"

namespace doraviz::ui {

cFindBoards::cFindBoards(Environment& env, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      env_{env.serial, env.clock, stop_} {
  setObjectName(QString::number(res::kFindBoardsDialog));
  setWindowTitle(QStringLiteral("Find Boards"));
  setFont(DialogFont(kShellDialogFont, 8));
  const DialogUnits du(font());
  setFixedSize(du.size(211, 127));

  QPushButton* ok = DefaultOkButton(this);
  ok->setGeometry(du.rect(154, 106, 50, 14));
  connect(ok, &QPushButton::clicked, this, &cFindBoards::accept);

  m_probeLog = Named(new QPlainTextEdit(this), res::kProbeLog);
  m_probeLog->setReadOnly(true);
  m_probeLog->setFrameStyle(QFrame::Box | QFrame::Plain);
  m_probeLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_probeLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_probeLog->setGeometry(du.rect(20, 14, 184, 88));
  QWidget::setTabOrder(ok, m_probeLog);

  connect(&workers_, &WorkerTracker::allFinished, this, &cFindBoards::probeFinished);
}

cFindBoards::~cFindBoards() {
  // The probe's worker reports to this dialog: it ends before any part of the dialog goes.
  stop_.request(SIGINT);
  workers_.waitForAll();
}

void cFindBoards::setVisible(bool visible) {
  // The probe starts as the dialog first shows; the log fills in as the ports answer.
  if (visible) DoDataExchange();
  QDialog::setVisible(visible);
}

void cFindBoards::done(int result) {
  // OK before the probe has ended takes its whole result: the dialog closes once every port has
  // answered. Esc and the close box stop it: no port is opened or sent anything after this, a
  // read under way ends within 50 ms, and what was found is kept.
  stopping_ = result != QDialog::Accepted;
  if (workers_.busy() && stopping_) stop_.request(SIGINT);
  if (workers_.waitBeforeClosing([this](bool shown) { showWaitingNote(shown); }))
    QDialog::done(result);
}

void cFindBoards::DoDataExchange() {
  if (m_probeStarted) return;
  m_probeStarted = true;
  EnumerateSerialPorts(env_.serial, ports_);  // an unreadable list probes nothing
  outcomes_.assign(ports_.size(), std::nullopt);
  openedNames_.assign(ports_.size(), std::string());
  showLog();
  if (ports_.empty()) {
    probeFinished();
    return;
  }
  busy_.emplace();
  // Each port's outcome comes back to this dialog as it ends; the worker's own end comes after
  // every one of them (WorkerTracker::allFinished).
  Environment& env = env_;
  const std::vector<std::string>& ports = ports_;
  workers_.start([this, &env, &ports] {
    std::string log;
    std::vector<std::string> found;
    ProbeBoardsAtOnce(env, ports, log, found, [this](size_t index, const PortProbe& probe) {
      const ProbeOutcome outcome = probe.outcome;
      const std::string opened = probe.openedName;
      CallOnUiThread(this, Delivery::Posted,
                     [this, index, outcome, opened] { portProbed(index, outcome, opened); });
    });
  });
}

void cFindBoards::portProbed(size_t index, ProbeOutcome outcome, const std::string& openedName) {
  outcomes_[index] = outcome;
  openedNames_[index] = openedName;
  showLog();
}

void cFindBoards::probeFinished() {
  if (m_probeDone) return;
  // The boards in the order of the list, as the ports were probed one after the other.
  for (size_t i = 0; i < ports_.size(); ++i)
    if (outcomes_[i] == ProbeOutcome::Found) g_foundBoards.push_back(openedNames_[i]);
  m_probeDone = true;
  busy_.reset();
  emit probeEnded();
}

void cFindBoards::showLog() {
  // One line per listed port in the list's order: "Trying PORT" until its outcome is in. A line
  // ends in CR LF; the text box takes LF alone as its line break.
  std::string log;
  for (size_t i = 0; i < ports_.size(); ++i)
    log += outcomes_[i] ? ProbeLogLine(ports_[i], *outcomes_[i]) : "Trying " + ports_[i] + "\r\n";
  QString text = QString::fromStdString(log);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  m_probeLog->setPlainText(text);
  // It shows the log from its first line.
  m_probeLog->verticalScrollBar()->setValue(0);
}

void cFindBoards::showWaitingNote(bool shown) {
  if (!m_waitingNote)
    m_waitingNote = MakeWaitingNote(this, QString(), DialogUnits(font()).rect(16, 46, 179, 24));
  m_waitingNote->setText(stopping_ ? QStringLiteral("Stopping the search...")
                                   : QStringLiteral("Waiting for the ports to answer..."));
  m_waitingNote->setVisible(shown);
  if (shown) m_waitingNote->raise();
}

}  // namespace doraviz::ui
