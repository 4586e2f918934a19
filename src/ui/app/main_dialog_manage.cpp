// "&Manage...": opens the Manage Board dialog for the selected port.
#include "app/main_dialog.h"

namespace doraviz::ui {

void CDoravizDlg::OnManage() {}

}  // namespace doraviz::ui
