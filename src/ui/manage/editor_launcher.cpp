#include "ui/manage/editor_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace doraviz::ui {
namespace {

class SystemEditorLauncher final : public EditorLauncher {
 public:
  void open(const QString& path) override {
#ifdef Q_OS_WIN
    // Looked up along the search path, like the editor the operators have always been given.
    QProcess::startDetached(QStringLiteral("notepad"), {path});
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
  }
};

SystemEditorLauncher g_systemLauncher;
EditorLauncher* g_activeLauncher = &g_systemLauncher;

}  // namespace

EditorLauncher& ActiveEditorLauncher() {
  return *g_activeLauncher;
}

EditorLauncher* ReplaceEditorLauncher(EditorLauncher* launcher) {
  EditorLauncher* previous = g_activeLauncher;
  g_activeLauncher = launcher ? launcher : &g_systemLauncher;
  return previous;
}

}  // namespace doraviz::ui
