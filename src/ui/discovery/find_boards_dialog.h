#pragma once

#include <QDialog>
#include <QPlainTextEdit>

#include "core/link/environment.h"

namespace doraviz::ui {

// The "Find Boards" dialog: before it first shows, it probes every listed port (busy cursor on),
// fills g_foundBoards and shows the probe log. OK, Esc and the close box just close it; the probe
// never runs a second time for the same dialog.
class cFindBoards final : public QDialog {
  Q_OBJECT

 public:
  explicit cFindBoards(Environment& env, QWidget* parent = nullptr);

  void setVisible(bool visible) override;
  void accept() override;

  QPlainTextEdit* probeLog() { return m_probeLog; }

 private:
  // Runs the probe and shows its log, once per dialog.
  void DoDataExchange();

  Environment& env_;
  QPlainTextEdit* m_probeLog = nullptr;
  bool m_probeDone = false;
};

}  // namespace doraviz::ui
