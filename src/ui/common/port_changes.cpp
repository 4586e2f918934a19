#include "ui/common/port_changes.h"

#include "ui/common/device_notices.h"
#include "ui/common/ui_thread.h"

namespace doraviz::ui {

PortChanges::PortChanges(SerialSystem& serial, QObject* parent) : QObject(parent) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(kQuietMs);
  connect(&quiet_, &QTimer::timeout, this, &PortChanges::changed);
  watch_ = serial.watchPorts([this] { notice(); });
  if (!watch_) deviceNotices_ = WatchDeviceNotices([this] { notice(); });
}

PortChanges::~PortChanges() {
  // No word comes after this; one already queued for this object is dropped with it.
  watch_.reset();
  deviceNotices_.reset();
}

void PortChanges::notice() {
  QTimer* quiet = &quiet_;
  CallOnUiThread(this, Delivery::Posted, [quiet] { quiet->start(); });
}

}  // namespace doraviz::ui
