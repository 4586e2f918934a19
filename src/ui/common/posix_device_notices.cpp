/*
 * Gives no device notices: the callback is dropped uncalled and PortChanges holds a null filter.
 */
#include "ui/common/device_notices.h"

namespace doraviz::ui {

std::unique_ptr<QAbstractNativeEventFilter> WatchDeviceNotices(std::function<void()> /*changed*/) {
  return nullptr;
}

}  // namespace doraviz::ui
