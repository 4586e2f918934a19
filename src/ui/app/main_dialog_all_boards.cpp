// "All Boards...": every board at once, in the All Boards dialog.
#include "ui/all_boards/all_boards_dialog.h"
#include "ui/app/main_dialog.h"

namespace doraviz::ui {

void CDoravizDlg::OnAllBoards() {
  AllBoardsDialog dialog(env_, services_, this);
  dialog.exec();
}

}  // namespace doraviz::ui
