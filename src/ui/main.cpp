// doraviz: the windows of the board utility.
#include <QApplication>

#include "core/platform/system_serial.h"
#include "ui/app/doraviz_app.h"
#include "ui/app/program_options.h"
#include "ui/common/window_services.h"

int main(int argc, char** argv) {
  // Answered before the application object, which needs a display.
  if (std::optional<int> status = doraviz::ui::AnswerProgramOptions(argc, argv)) return *status;
  QApplication application(argc, argv);
  // The desktop matches the window to its menu entry and icon by this name.
  QApplication::setDesktopFileName(QStringLiteral("org.doraviz.Doraviz"));
  auto serial = doraviz::MakeSystemSerial();
  // The single-board operations of the windows have no Stop: nothing requests this one. Every
  // board at once runs with a stop of its own (EveryBoardRun).
  const doraviz::StopRequest noStop;
  doraviz::Environment env{*serial, doraviz::SystemClock(), noStop};
  doraviz::ui::DesktopServices desktop;
  doraviz::ui::CDoravizApp app(env, desktop.services());
  app.InitInstance();
  return 0;
}
