// The editor away from Windows: the desktop's default application for the file.
#include <QDesktopServices>
#include <QUrl>

#include "ui/common/editor_launcher.h"

namespace doraviz::ui {

bool SystemEditorLauncher::open(const QString& path) {
  // False when the desktop has no program that opens files (xdg-open missing).
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace doraviz::ui
