// "Update Firmware...": the firmware update with its link log.
#include "manage/manage_dialog.h"

namespace doraviz::ui {

void Manage::OnUpdateFirmware() {}

}  // namespace doraviz::ui
