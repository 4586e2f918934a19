#pragma once

#include <QString>

namespace doraviz::ui {

// Opens a file in a text editor for the operator, without waiting for it. A test hands the windows
// its own launcher to see what would have been opened.
class EditorLauncher {
 public:
  virtual ~EditorLauncher() = default;
  // False when no editor could be started (none installed, or no program to open the file with).
  virtual bool open(const QString& path) = 0;
};

// The program's launcher: "notepad" on Windows, elsewhere the desktop's default application for
// the file. The path goes to the editor as one argument, never through a shell.
class SystemEditorLauncher final : public EditorLauncher {
 public:
  bool open(const QString& path) override;
};

}  // namespace doraviz::ui
