// "&Retrieve Data...": uploads the board's records into a CSV file on a worker.
#include "app/main_dialog.h"

namespace doraviz::ui {

void CDoravizDlg::OnRetrieveData() {}

}  // namespace doraviz::ui
