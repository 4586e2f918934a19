#include "ui/common/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace doraviz::ui {
namespace {

QString RunDialog(QWidget* owner, const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
  FileDialog dialog(owner, request, mode);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.chosenPath();
}

bool HasWildcard(const QString& name) {
  return name.contains('*') || name.contains('?');
}

// True when the folder at `path` exists or was made after the operator agreed; a refusal of the
// system is told.
bool FolderMade(QWidget* owner, const QString& caption, const QString& path, MessageBoxes& boxes) {
  const QFileInfo folder(path);
  if (folder.isDir()) return true;
  const QString shown = QDir::toNativeSeparators(folder.absoluteFilePath());
  if (folder.exists()) {
    boxes.show(owner, caption, shown + "\nThis is a file, not a folder.");
    return false;
  }
  if (!boxes.ask(owner, caption, shown + "\nThis folder does not exist. Create it?")) return false;
  if (QDir().mkpath(folder.absoluteFilePath())) return true;
  boxes.show(owner, caption, "Can't create the folder " + shown + ".");
  return false;
}

}  // namespace

FileDialog::FileDialog(QWidget* owner, const FileDialogRequest& request, AcceptMode mode)
    : QFileDialog(owner, request.caption, QString(), QtFileFilter(request.filter)) {
  setAcceptMode(mode);
  // Opening lets a name that names no file through, so that the program's own "Can't open"
  // tells the operator rather than the dialog refusing the name.
  setFileMode(QFileDialog::AnyFile);
  if (!request.defaultSuffix.isEmpty()) setDefaultSuffix(request.defaultSuffix);
  if (!request.initialName.isEmpty()) selectFile(request.initialName);
}

QString FileDialog::chosenPath() const {
  const QStringList files = selectedFiles();
  if (files.isEmpty()) return {};
  // Qt names files with '/' on every system; messages and programs get the system's own form.
  return QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
}

void FileDialog::accept() {
  const QStringList files = selectedFiles();
  if (files.size() == 1 && !QFileInfo::exists(files.first())) {
    const QFileInfo typed(files.first());
    if (HasWildcard(typed.fileName())) {
      // A pattern: list what it matches, in the folder it names, and keep it in the name field.
      // A filter of the dialog's own that lists just that pattern is chosen; otherwise the
      // pattern becomes a filter of its own.
      const QString pattern = typed.fileName();
      QString filter = pattern;
      for (const QString& own : nameFilters())
        if (own == pattern || own.endsWith('(' + pattern + ')')) filter = own;
      if (!nameFilters().contains(filter)) setNameFilters(nameFilters() << filter);
      selectNameFilter(filter);
      if (typed.dir() != directory()) setDirectory(typed.dir());
      selectFile(pattern);
      return;
    }
  }
  QFileDialog::accept();
}

FolderDialog::FolderDialog(QWidget* owner, const QString& caption, MessageBoxes& boxes)
    : QFileDialog(owner, caption), boxes_(boxes) {
  setFileMode(QFileDialog::Directory);
  setOption(QFileDialog::ShowDirsOnly);
}

QString FolderDialog::chosenPath() const {
  const QStringList files = selectedFiles();
  if (files.isEmpty()) return {};
  return QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
}

void FolderDialog::accept() {
  const QStringList files = selectedFiles();
  if (files.size() == 1 && !FolderMade(this, windowTitle(), files.first(), boxes_)) return;
  QFileDialog::accept();
}

QString DesktopFileDialogs::askSaveFileName(QWidget* owner, const FileDialogRequest& request) {
  for (;;) {
    QString path = RunDialog(owner, request, QFileDialog::AcceptSave);
    const QFileInfo chosen(path);
    if (path.isEmpty() || !request.refuseReadOnly || !chosen.exists() || chosen.isWritable())
      return path;
    boxes_.show(owner, request.caption.isEmpty() ? QStringLiteral("Save As") : request.caption,
                chosen.fileName() +
                    "\nThis file is read-only.\nTry again with a different "
                    "file name.");
  }
}

QString DesktopFileDialogs::askOpenFileName(QWidget* owner, const FileDialogRequest& request) {
  return RunDialog(owner, request, QFileDialog::AcceptOpen);
}

QString DesktopFileDialogs::askFolder(QWidget* owner, const QString& caption) {
  FolderDialog dialog(owner, caption, boxes_);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QString path = dialog.chosenPath();
  // A dialog of the desktop's own may hand back a name it did not make.
  if (path.isEmpty() || !FolderMade(owner, caption, path, boxes_)) return {};
  return path;
}

QString QtFileFilter(const QString& pairs) {
  const QStringList parts = pairs.split('|');
  QStringList lines;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    if (description.isEmpty()) break;  // the closing "||"
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      if (pattern == "*.*") pattern = "*";
    }
    // Qt reads the patterns from the last parenthesis of the line, so the description's own
    // pattern list gives way to the real one.
    static const QRegularExpression trailingList(QStringLiteral("\\s*\\([^()]*\\)$"));
    description.remove(trailingList);
    lines << QString("%1 (%2)").arg(description, patterns.join(' '));
  }
  return lines.join(QStringLiteral(";;"));
}

FileDialogRequest ShortcutFileRequest() {
  FileDialogRequest request;
  request.filter = QStringLiteral("Board Configuration Files (*.bcf)|*.bcf||");
  request.defaultSuffix = QStringLiteral("bcf");
  return request;
}

FileDialogRequest FirmwareImageRequest() {
  FileDialogRequest request;
  request.filter = QStringLiteral("EEPROM files|*.eeprom||");
  request.defaultSuffix = QStringLiteral("eeprom");
  request.initialName = QStringLiteral("*.eeprom");
  return request;
}

}  // namespace doraviz::ui
