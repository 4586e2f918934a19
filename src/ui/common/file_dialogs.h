#pragma once

#include <QString>
#include <QWidget>

namespace doraviz::ui {

// What a file dialog asks for.
struct FileDialogRequest {
  QString caption;              // empty: the platform's own ("Save As", "Open")
  QString filter;               // in the form "Comma Separated Value Files (*.csv)|*.csv||"
  QString defaultSuffix;        // added to a name typed without one, e.g. "csv"
  bool refuseReadOnly = false;  // saving: a read-only file is not accepted
};

// The open and save dialogs the windows show. The program uses the real ones; a test puts in its
// own to answer them. Used on the user-interface thread only.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // The chosen file's full path, or empty when the user cancelled. Saving asks before an existing
  // file is replaced.
  virtual QString askSaveFileName(QWidget* owner, const FileDialogRequest& request) = 0;
  virtual QString askOpenFileName(QWidget* owner, const FileDialogRequest& request) = 0;
};

// The dialogs in use.
FileDialogs& ActiveFileDialogs();

// Puts `dialogs` in use (null: the real ones again) and returns the ones that were in use.
FileDialogs* ReplaceFileDialogs(FileDialogs* dialogs);

// A filter of pairs "description|patterns|", closed by a second '|', as the windows name them, in
// the form a Qt dialog takes: "description (patterns)" per line, ';' between patterns becoming a
// blank and "*.*" becoming "*" (every file, with a dot in its name or not).
QString QtFileFilter(const QString& pairs);

}  // namespace doraviz::ui
