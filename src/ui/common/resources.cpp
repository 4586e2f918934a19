#include "ui/common/resources.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "core/report/reporter.h"
#include "ui/common/resource_ids.h"

// The resources live in a static library: nothing there references them, so they are registered
// by hand before the first use. Q_INIT_RESOURCE must stand outside any namespace.
static void RegisterResources() {
  Q_INIT_RESOURCE(doraviz);
}

namespace doraviz::ui {
namespace {

void EnsureResources() {
  static const bool registered = (RegisterResources(), true);
  (void)registered;
}

}  // namespace

QIcon AppIcon() {
  EnsureResources();
  QIcon icon;
  for (int size : {16, 32, 48, 256})
    icon.addFile(QString(":/doraviz/app_icon_%1.png").arg(size), QSize(size, size));
  return icon;
}

QPixmap Logo() {
  EnsureResources();
  return QPixmap(":/doraviz/logo.png");
}

QString ResourceString(int id) {
  switch (id) {
    case res::kAboutEntryText:
      return QStringLiteral("&About Doduvazur...");
    default:
      return {};
  }
}

QString ProgramName() {
  QString name;
  if (QCoreApplication::instance())
    name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return name.isEmpty() ? QString::fromUtf8(kProgramName) : name;
}

QWidget* ControlById(const QWidget& dialog, int id) {
  return dialog.findChild<QWidget*>(QString::number(id));
}

}  // namespace doraviz::ui
