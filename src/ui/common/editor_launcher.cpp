#include "ui/common/editor_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace doraviz::ui {

void SystemEditorLauncher::open(const QString& path) {
#ifdef Q_OS_WIN
  // Looked up along the search path, like the editor the operators have always been given.
  QProcess::startDetached(QStringLiteral("notepad"), {path});
#else
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

}  // namespace doraviz::ui
