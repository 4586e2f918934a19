// The editor away from Windows: the desktop's default application for the file.
#include <QDesktopServices>
#include <QUrl>

#include "ui/common/editor_launcher.h"

namespace doraviz::ui {

void SystemEditorLauncher::open(const QString& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace doraviz::ui
