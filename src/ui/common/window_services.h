#pragma once

#include "ui/common/editor_launcher.h"
#include "ui/common/file_dialogs.h"
#include "ui/common/message_boxes.h"

namespace doraviz::ui {

// What the windows reach outside themselves besides the boards: message boxes, file dialogs and
// the editor. Handed to each window at construction, as the core's operations are handed an
// Environment: the program wires the desktop's (DesktopServices), a test its scripted ones. The
// services must outlive every window they are handed to.
struct WindowServices {
  MessageBoxes& messageBoxes;
  FileDialogs& fileDialogs;
  EditorLauncher& editorLauncher;
};

// The desktop's services, owned in one place for the program.
class DesktopServices {
 public:
  DesktopServices() = default;
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

  WindowServices services() { return {messageBoxes_, fileDialogs_, editorLauncher_}; }

 private:
  DesktopMessageBoxes messageBoxes_;
  DesktopFileDialogs fileDialogs_{messageBoxes_};
  SystemEditorLauncher editorLauncher_;
};

}  // namespace doraviz::ui
