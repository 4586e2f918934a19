#include "ui/discovery/find_boards_dialog.h"

#include <QPushButton>
#include <QScrollBar>
#include <vector>

#include "core/discovery/probe_boards.h"
#include "ui/common/board_globals.h"
#include "ui/common/controls.h"
#include "ui/common/dialog_units.h"
#include "ui/common/resource_ids.h"
#include "ui/common/wait_cursor.h"

namespace doraviz::ui {

cFindBoards::cFindBoards(Environment& env, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      env_(env) {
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
}

void cFindBoards::setVisible(bool visible) {
  // The probe runs before the dialog first shows, so it appears with the whole log.
  if (visible) DoDataExchange();
  QDialog::setVisible(visible);
  // The text box was filled before it had its size; it shows the log from its first line.
  if (visible) m_probeLog->verticalScrollBar()->setValue(0);
}

void cFindBoards::accept() {
  DoDataExchange();  // returns at once: the probe has run
  QDialog::accept();
}

void cFindBoards::DoDataExchange() {
  if (m_probeDone) return;
  std::string log;
  std::vector<std::string> found;
  {
    const WaitCursor busy;
    ProbeBoards(env_, log, found);
  }
  g_foundBoards.insert(g_foundBoards.end(), found.begin(), found.end());
  // The log's lines end in CR LF; the text box takes LF alone as its line break.
  QString text = QString::fromStdString(log);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  m_probeLog->setPlainText(text);
  m_probeDone = true;
}

}  // namespace doraviz::ui
