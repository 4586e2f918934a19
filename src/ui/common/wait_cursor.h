#pragma once

#include <QGuiApplication>

namespace doraviz::ui {

// The busy cursor while it lives, for work that holds the user-interface thread; restored on
// every way out.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace doraviz::ui
