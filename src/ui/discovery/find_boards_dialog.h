#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <optional>
#include <string>
#include <vector>

#include "core/link/environment.h"
#include "core/link/stop_request.h"
#include "core/probe/probe_boards.h"
#include "ui/common/wait_cursor.h"
#include "ui/common/worker_tracker.h"

namespace doraviz::ui {

// The "Find Boards" dialog: as it first shows, it probes every listed port at the same time on a
// worker (busy cursor on), its log filling in as the ports answer, one line per port in the order
// of the list; once every port has ended it adds the boards found to g_foundBoards. OK, Esc and
// the close box close it. Before the probe has ended, OK waits for its end and Esc and the close
// box stop it first (no port is opened or written to after that) and wait for its worker, so the
// boards found by then are kept. The probe never runs a second time for the same dialog.
class cFindBoards final : public QDialog {
  Q_OBJECT

 public:
  explicit cFindBoards(Environment& env, QWidget* parent = nullptr);
  ~cFindBoards() override;

  void setVisible(bool visible) override;
  void done(int result) override;

  QPlainTextEdit* probeLog() { return m_probeLog; }
  // Every listed port has been probed, or the probe was stopped and has ended.
  bool probeDone() const { return m_probeDone; }

 signals:
  void probeEnded();

 private:
  // Starts the probe, once per dialog.
  void DoDataExchange();
  void portProbed(size_t index, ProbeOutcome outcome, const std::string& openedName);
  void probeFinished();
  void showLog();
  void showWaitingNote(bool shown);

  StopRequest stop_;
  Environment env_;  // the window's ports and clock, with the probe's own stop
  QPlainTextEdit* m_probeLog = nullptr;
  QLabel* m_waitingNote = nullptr;
  bool m_probeStarted = false;
  bool m_probeDone = false;
  bool stopping_ = false;  // the dialog is closing by Esc or the close box
  std::vector<std::string> ports_;
  // Each port's outcome and the name it opened under, once its probe has ended.
  std::vector<std::optional<ProbeOutcome>> outcomes_;
  std::vector<std::string> openedNames_;
  std::optional<WaitCursor> busy_;
  WorkerTracker workers_;
};

}  // namespace doraviz::ui
