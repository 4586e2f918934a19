// "Find...": probes every listed port and refills the port list with the boards that answered.
#include "app/main_dialog.h"

namespace doraviz::ui {

void CDoravizDlg::OnFindBoards() {}

}  // namespace doraviz::ui
