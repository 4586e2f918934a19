#pragma once

#include <QAbstractNativeEventFilter>
#include <functional>
#include <memory>

namespace doraviz::ui {

// The window system's notices of devices that came or went, where it gives them: on Windows
// WM_DEVICECHANGE, which reaches every top-level window. Calls `changed` on the user-interface
// thread for each, while the filter returned lives. Null where the window system tells nothing
// of devices (Linux: the serial system watches there).
std::unique_ptr<QAbstractNativeEventFilter> WatchDeviceNotices(std::function<void()> changed);

}  // namespace doraviz::ui
