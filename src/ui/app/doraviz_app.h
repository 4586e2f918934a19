#pragma once

#include "core/link/environment.h"
#include "ui/common/window_services.h"

namespace doraviz::ui {

// The application object: runs the main window and ends the program when it has closed.
class CDoravizApp {
 public:
  // `env` is what the windows reach the boards through, `services` what they show and start
  // besides; both must outlive the application object. A QApplication must exist.
  CDoravizApp(Environment& env, WindowServices services) : env_(env), services_(services) {}

  // Runs the main window modally and returns false once it has closed: the program then ends
  // instead of running an event loop of its own.
  bool InitInstance();

 private:
  Environment& env_;
  WindowServices services_;
};

}  // namespace doraviz::ui
