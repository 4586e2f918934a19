// The system menu on Windows: the About entry goes into the window's real system menu, and its
// command comes back as WM_SYSCOMMAND.
#ifndef NOMINMAX
#define NOMINMAX  // windows.h must not turn min and max into macros under the Qt headers
#endif
#include <windows.h>

#include <QGuiApplication>

#include "ui/app/main_dialog.h"

namespace doraviz::ui {

void CDoravizDlg::installSystemMenu(const QString& aboutText) {
  // Only the windows platform's windows are Windows' own: offscreen (the window tests), winId() is
  // a number of Qt's, which may name some other window.
  if (QGuiApplication::platformName() != QLatin1String("windows")) return;
  HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
  if (!menu || aboutText.isEmpty()) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kAboutCommand, reinterpret_cast<LPCWSTR>(aboutText.utf16()));
}

bool CDoravizDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  const MSG* msg = static_cast<const MSG*>(message);
  if (eventType == "windows_generic_MSG" && msg->message == WM_SYSCOMMAND &&
      (msg->wParam & 0xFFF0) == kAboutCommand) {
    OnSysCommand(static_cast<uint32_t>(msg->wParam), static_cast<intptr_t>(msg->lParam));
    *result = 0;
    return true;
  }
  // Every other system command keeps its standard handling.
  return QDialog::nativeEvent(eventType, message, result);
}

}  // namespace doraviz::ui
