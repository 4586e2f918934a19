// The system menu away from Windows. Qt cannot reach the window manager's own window menu, so the
// window carries a menu of its own with the entries it can serve, the About entry last. Alt+Space
// and a right-click on the window's background open it.
#include <QKeySequence>
#include <QShortcut>

#include "ui/app/main_dialog.h"

namespace doraviz::ui {

void CDoravizDlg::installSystemMenu(const QString& aboutText) {
  m_systemMenu = new QMenu(this);
  m_systemMenu->setObjectName(QStringLiteral("systemMenu"));
  const auto command = [this](uint32_t number) {
    return [this, number] { OnSysCommand(number, 0); };
  };
  m_systemMenu->addAction(QStringLiteral("Mi&nimize"), this, command(kMinimizeCommand));
  m_systemMenu->addAction(QStringLiteral("&Close\tAlt+F4"), this, command(kCloseCommand));
  if (!aboutText.isEmpty()) {
    m_systemMenu->addSeparator();
    m_systemMenu->addAction(aboutText, this, command(kAboutCommand));
  }

  auto* opener = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(opener, &QShortcut::activated, this,
          [this] { m_systemMenu->popup(mapToGlobal(QPoint(0, 0))); });
}

bool CDoravizDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  return QDialog::nativeEvent(eventType, message, result);
}

}  // namespace doraviz::ui
