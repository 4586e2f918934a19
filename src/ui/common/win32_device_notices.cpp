// WM_DEVICECHANGE, as Qt hands the program's window messages to its native event filters.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it builds on.
#include <dbt.h>

#include <QByteArray>
#include <QCoreApplication>
#include <utility>

#include "ui/common/device_notices.h"

namespace doraviz::ui {

namespace {

class DeviceNoticeFilter final : public QAbstractNativeEventFilter {
 public:
  explicit DeviceNoticeFilter(std::function<void()> changed) : changed_(std::move(changed)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~DeviceNoticeFilter() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
    if (eventType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    // A port's own arrival and removal, and the device tree's change that a virtual port's driver
    // may send instead.
    if (msg->message == WM_DEVICECHANGE &&
        (msg->wParam == DBT_DEVICEARRIVAL || msg->wParam == DBT_DEVICEREMOVECOMPLETE ||
         msg->wParam == DBT_DEVNODES_CHANGED))
      changed_();
    return false;  // every window still gets the message
  }

 private:
  const std::function<void()> changed_;
};

}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> WatchDeviceNotices(std::function<void()> changed) {
  return std::make_unique<DeviceNoticeFilter>(std::move(changed));
}

}  // namespace doraviz::ui
