// "Find...": probes every listed port and refills the port list with the boards that answered.
#include "ui/app/main_dialog.h"
#include "ui/common/board_globals.h"
#include "ui/discovery/find_boards_dialog.h"

namespace doraviz::ui {

void CDoravizDlg::OnFindBoards() {
  cFindBoards dialog(env_, this);
  g_foundBoards.clear();
  dialog.exec();  // OK, Esc and the close box all go on to refill the list

  m_portList->clear();
  for (const PortIdentity& port : env_.serial.identifyPorts(g_foundBoards)) addPortEntry(port);
  if (m_portList->count() == 0) return;  // the status line stays as it was
  m_portList->setCurrentIndex(0);        // the first in the list's sort order
  QueryBoardStatus();
}

}  // namespace doraviz::ui
