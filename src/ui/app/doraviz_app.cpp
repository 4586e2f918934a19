#include "ui/app/doraviz_app.h"

#include <QApplication>

#include "ui/app/main_dialog.h"
#include "ui/common/resources.h"

namespace doraviz::ui {

bool CDoravizApp::InitInstance() {
  // The settings key is named for the company; the program stores no settings there.
  QCoreApplication::setOrganizationName(QStringLiteral("Zodirazov"));
  QApplication::setWindowIcon(AppIcon());

  CDoravizDlg dialog(env_, services_);
  dialog.exec();  // how it ended does not matter
  return false;
}

}  // namespace doraviz::ui
