#include "ui/common/editor_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace doraviz::ui {

void SystemEditorLauncher::open(const QString& path) {
#ifdef Q_OS_WIN
  // Notepad comes with every Windows and is found along the search path; the path is its one
  // argument.
  QProcess::startDetached(QStringLiteral("notepad"), {path});
#else
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

}  // namespace doraviz::ui
