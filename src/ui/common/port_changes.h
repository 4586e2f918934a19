#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>
#include <memory>

#include "core/link/port.h"

namespace doraviz::ui {

// Tells a window, on the user-interface thread, when the system's list of serial ports may have
// changed: from the serial system's own watch (SerialSystem::watchPorts) where it has one, else
// from the window system's device notices (Windows). A plugged adapter makes a burst of news (the
// device, then its rights; a by-id link): it is told once, after a short quiet, by when the new
// port can be opened.
class PortChanges final : public QObject {
  Q_OBJECT

 public:
  PortChanges(SerialSystem& serial, QObject* parent = nullptr);
  ~PortChanges() override;

  // How long news must be quiet before it is told.
  static constexpr int kQuietMs = 300;

 signals:
  void changed();

 private:
  // From any thread.
  void notice();

  QTimer quiet_;
  std::unique_ptr<PortWatch> watch_;
  std::unique_ptr<QAbstractNativeEventFilter> deviceNotices_;
};

}  // namespace doraviz::ui
