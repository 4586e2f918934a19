// "&Manage...": opens the Manage Board dialog for the selected port.
#include "ui/app/main_dialog.h"
#include "ui/common/board_globals.h"
#include "ui/common/port_boxes.h"
#include "ui/manage/manage_dialog.h"

namespace doraviz::ui {

void CDoravizDlg::OnManage() {
  if (m_portList->count() == 0) {
    ShowNoBoardFound(services_.messageBoxes, this);  // no board found yet: nothing opens
    return;
  }
  const std::optional<std::string> port = selectedPortName();
  if (!port) return;
  // A new dialog each time: nothing survives from one opening to the next.
  Manage dialog(env_, services_, this);
  dialog.setStatusText(m_statusLine->text().toStdString());
  dialog.setPortName(*port);
  dialog.DoModal();
  // A firmware update read the board's status back after its restart: the line shows it now.
  if (const std::optional<StatusAnswer>& status = dialog.statusAfterUpdate()) {
    g_boardRecordCount = status->recordCount();
    m_statusLine->setText(QString::fromStdString(status->line));
    m_statusLine->setCursorPosition(0);
  }
}

}  // namespace doraviz::ui
