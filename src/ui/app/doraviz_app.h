#pragma once

#include "core/link/environment.h"

namespace doraviz::ui {

// The application object: runs the main window and ends the program when it has closed.
class CDoravizApp {
 public:
  // `env` is what the windows reach the boards through; the application object must outlive
  // nothing that uses it. A QApplication must exist.
  explicit CDoravizApp(Environment& env) : env_(env) {}

  // Runs the main window modally and returns false once it has closed: the program then ends
  // instead of running an event loop of its own.
  bool InitInstance();

 private:
  Environment& env_;
};

}  // namespace doraviz::ui
