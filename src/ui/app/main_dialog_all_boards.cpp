// "All Boards...": every board at once, in the All Boards dialog.
#include "ui/all_boards/all_boards_dialog.h"
#include "ui/app/main_dialog.h"

namespace doraviz::ui {

void CDoravizDlg::OnAllBoards() {
  AllBoardsDialog dialog(env_, services_, this);
  // No single-board operation may compete for a port the dialog's workers hold.
  connect(&dialog, &AllBoardsDialog::workingChanged, this,
          [this](bool working) { enableBoardControls(!working); });
  dialog.exec();
}

void CDoravizDlg::enableBoardControls(bool enabled) {
  m_allBoardsWorking = !enabled;
  updateBoardControls();
}

}  // namespace doraviz::ui
