#pragma once

#include <QFileDialog>
#include <QString>
#include <QWidget>

#include "ui/common/message_boxes.h"

namespace doraviz::ui {

// What a file dialog asks for.
struct FileDialogRequest {
  QString caption;              // empty: the platform's own ("Save As", "Open")
  QString filter;               // in the form "Comma Separated Value Files (*.csv)|*.csv||"
  QString defaultSuffix;        // added to a name typed without one, e.g. "csv"
  QString initialName;          // the name the dialog starts with, e.g. "*.eeprom"; empty: none
  bool refuseReadOnly = false;  // saving: a read-only file is not accepted
};

// The open dialog of a species shortcut file, and of a firmware image, as every window asks it.
FileDialogRequest ShortcutFileRequest();
FileDialogRequest FirmwareImageRequest();

// The open and save dialogs the windows show. The program hands the windows the desktop's; a test
// hands them its own to answer them. Used on the user-interface thread only.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // The chosen file's full path, or empty when the user cancelled. Saving asks before an existing
  // file is replaced. Opening takes a typed name that names no file too: the caller then says
  // that it cannot open it.
  virtual QString askSaveFileName(QWidget* owner, const FileDialogRequest& request) = 0;
  virtual QString askOpenFileName(QWidget* owner, const FileDialogRequest& request) = 0;
  // The chosen folder's full path, or empty when the user cancelled. Only folders are shown, and
  // a new one can be made from the dialog, also by typing the name of one that does not exist.
  virtual QString askFolder(QWidget* owner, const QString& caption) = 0;
};

// The Qt dialog behind the real ones, set up as `request` asks; opening takes any name. As on
// Windows, a name holding '*' or '?' that names no file (such as the initial "*.eeprom") is not
// chosen: Open lists the files it matches instead.
class FileDialog final : public QFileDialog {
  Q_OBJECT

 public:
  FileDialog(QWidget* owner, const FileDialogRequest& request, AcceptMode mode);

  // The first selected file's full path in the system's form (C:\Data\a.csv on Windows).
  QString chosenPath() const;

 public slots:
  void accept() override;
};

// The Qt dialog behind askFolder: only folders are shown. A typed name of a folder that does not
// exist yet is offered to be made (asked in a box of `boxes`), as retrieve-all makes its folder;
// declined, the dialog stays open.
class FolderDialog final : public QFileDialog {
  Q_OBJECT

 public:
  FolderDialog(QWidget* owner, const QString& caption, MessageBoxes& boxes);

  // The chosen folder's full path in the system's form.
  QString chosenPath() const;

 public slots:
  void accept() override;

 private:
  MessageBoxes& boxes_;
};

// The program's dialogs, each a FileDialog (a FolderDialog for a folder). Saving over a read-only
// file, when the request refuses one, says so in a box of `boxes` and asks again.
class DesktopFileDialogs final : public FileDialogs {
 public:
  explicit DesktopFileDialogs(MessageBoxes& boxes) : boxes_(boxes) {}

  QString askSaveFileName(QWidget* owner, const FileDialogRequest& request) override;
  QString askOpenFileName(QWidget* owner, const FileDialogRequest& request) override;
  QString askFolder(QWidget* owner, const QString& caption) override;

 private:
  MessageBoxes& boxes_;
};

// A filter of pairs "description|patterns|", closed by a second '|', as the windows name them, in
// the form a Qt dialog takes: "description (patterns)" per line, ';' between patterns becoming a
// blank and "*.*" becoming "*" (every file, with a dot in its name or not).
QString QtFileFilter(const QString& pairs);

}  // namespace doraviz::ui
