#pragma once

#include <QString>

namespace doraviz::ui {

// Opens a file in a text editor for the operator, without waiting for it: "notepad" on Windows,
// elsewhere the desktop's default application for the file. The path goes to the editor as one
// argument, never through a shell. Whether an editor started is not reported. A test puts in its
// own launcher to see what would have been opened.
class EditorLauncher {
 public:
  virtual ~EditorLauncher() = default;
  virtual void open(const QString& path) = 0;
};

// The launcher in use.
EditorLauncher& ActiveEditorLauncher();

// Puts `launcher` in use (null: the real one again) and returns the one that was in use.
EditorLauncher* ReplaceEditorLauncher(EditorLauncher* launcher);

}  // namespace doraviz::ui
