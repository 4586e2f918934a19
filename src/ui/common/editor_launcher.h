#pragma once

#include <QString>

namespace doraviz::ui {

// Opens a file in a text editor for the operator, without waiting for it. Whether an editor
// started is not reported. A test hands the windows its own launcher to see what would have been
// opened.
class EditorLauncher {
 public:
  virtual ~EditorLauncher() = default;
  virtual void open(const QString& path) = 0;
};

// The program's launcher: "notepad" on Windows, elsewhere the desktop's default application for
// the file. The path goes to the editor as one argument, never through a shell.
class SystemEditorLauncher final : public EditorLauncher {
 public:
  void open(const QString& path) override;
};

}  // namespace doraviz::ui
