// The editor on Windows: notepad, looked up along the search path. Every Windows has it, and the
// shortcut files it is opened on are plain text.
#include <QProcess>

#include "ui/common/editor_launcher.h"

namespace doraviz::ui {

bool SystemEditorLauncher::open(const QString& path) {
  return QProcess::startDetached(QStringLiteral("notepad"), {path});
}

}  // namespace doraviz::ui
