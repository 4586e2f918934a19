#include "ui/app/main_dialog.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPalette>
#include <algorithm>

#include "core/link/serial_link.h"
#include "ui/app/about_dialog.h"
#include "ui/common/board_globals.h"
#include "ui/common/controls.h"
#include "ui/common/dialog_keys.h"
#include "ui/common/dialog_units.h"
#include "ui/common/port_combo_box.h"
#include "ui/common/resource_ids.h"
#include "ui/common/resources.h"
#include "ui/common/sorted_combo.h"

namespace doraviz::ui {
namespace {

// The main window's background: light grey, which sets it apart from the lighter dialogs it opens.
const QColor kLightGrey(0xD3, 0xD3, 0xD3);

QLabel* Label(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

CDoravizDlg::CDoravizDlg(Environment& env, WindowServices services, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      env_(env),
      services_(services),
      m_hIcon(AppIcon()) {
  setObjectName(QString::number(res::kMainDialog));
  setWindowTitle(QStringLiteral("Doduvazur "));
  setFont(DialogFont(kShellDialogFont, 8));

  QPalette background = palette();
  background.setColor(QPalette::Window, kLightGrey);
  setPalette(background);
  setAutoFillBackground(true);

  createControls();
  installSystemMenu(ResourceString(res::kAboutEntryText));
  setWindowIcon(m_hIcon);
}

CDoravizDlg::~CDoravizDlg() {
  // A worker still reporting to this window must end before any part of it goes.
  m_going = true;
  m_workers.waitForAll();
  m_exchanges.waitForAll();
}

void CDoravizDlg::createControls() {
  const DialogUnits du(font());
  setFixedSize(du.size(299, 307));  // not resizable

  // In layout order, which is also the tab order.
  m_portList = Named(new PortComboBox(this), res::kPortList);
  {
    // The layout gives the height with the list dropped; the closed box is as high as its font
    // needs, and the list shows as many entries as the rest holds.
    const int closedHeight = m_portList->sizeHint().height();
    m_portList->setGeometry(QRect(du.point(60, 242), QSize(du.x(57), closedHeight)));
    const int entryHeight = QFontMetrics(m_portList->font()).height() + 2;
    m_portList->setMaxVisibleItems(std::max(1, (du.y(48) - closedHeight) / entryHeight));
  }
  m_findButton = Button(QStringLiteral("Find..."), res::kFindButton, this);
  m_findButton->setGeometry(du.rect(7, 241, 50, 13));
  Label(QStringLiteral("Port"), QStringLiteral("portLabel"), this)
      ->setGeometry(du.rect(71, 231, 14, 8));
  m_progress = Named(new QProgressBar(this), res::kProgress);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  m_progress->setGeometry(du.rect(7, 257, 253, 11));
  m_retrieveButton = Button(QStringLiteral("&Retrieve Data..."), res::kRetrieveButton, this);
  m_retrieveButton->setGeometry(du.rect(57, 282, 69, 18));
  m_statusLine = Named(new QLineEdit(this), res::kStatusLine);
  m_statusLine->setReadOnly(true);
  m_statusLine->setGeometry(du.rect(121, 242, 139, 12));
  Label(QStringLiteral("Platform Status"), QStringLiteral("statusLabel"), this)
      ->setGeometry(du.rect(123, 231, 105, 8));
  m_manageButton = Button(QStringLiteral("&Manage..."), res::kManageButton, this);
  m_manageButton->setGeometry(du.rect(132, 282, 69, 18));
  m_sendGButton = Button(QStringLiteral("!!!"), res::kSendGButton, this);
  m_sendGButton->setGeometry(du.rect(275, 241, 17, 13));
  m_picture = Named(new QLabel(this), res::kPicture);
  m_picture->setPixmap(Logo());
  m_picture->setAlignment(Qt::AlignCenter);  // centred; a picture larger than the control is cut
  m_picture->setGeometry(du.rect(7, 7, 285, 215));
  // Beside "&Manage...", as far from it as it is from "&Retrieve Data...".
  m_allBoardsButton = Button(QStringLiteral("All Boards..."), res::kAllBoardsButton, this);
  m_allBoardsButton->setGeometry(du.rect(207, 282, 69, 18));

  QWidget::setTabOrder(m_portList, m_findButton);
  QWidget::setTabOrder(m_findButton, m_retrieveButton);
  QWidget::setTabOrder(m_retrieveButton, m_statusLine);
  QWidget::setTabOrder(m_statusLine, m_manageButton);
  QWidget::setTabOrder(m_manageButton, m_sendGButton);
  QWidget::setTabOrder(m_sendGButton, m_allBoardsButton);

  m_waitingNote = MakeWaitingNote(this, QStringLiteral("Waiting for the transfer to finish..."),
                                  du.rect(60, 100, 179, 24));

  connect(m_findButton, &QPushButton::clicked, this, &CDoravizDlg::OnFindBoards);
  connect(m_retrieveButton, &QPushButton::clicked, this, &CDoravizDlg::OnRetrieveData);
  // A choice of the user, with the mouse, the keys or the wheel; not a change made by the
  // program, such as the list being refilled.
  connect(m_portList, &QComboBox::activated, this, &CDoravizDlg::QueryBoardStatus);
  // The list is narrow for a long port path: the whole name of the entry shows on hovering.
  connect(m_portList, &QComboBox::currentIndexChanged, this, [this](int index) {
    m_portList->setToolTip(m_portList->itemData(index, Qt::ToolTipRole).toString());
  });
  connect(m_manageButton, &QPushButton::clicked, this, &CDoravizDlg::OnManage);
  connect(m_sendGButton, &QPushButton::clicked, this, &CDoravizDlg::OnSendG);
  connect(m_allBoardsButton, &QPushButton::clicked, this, &CDoravizDlg::OnAllBoards);
}

int CDoravizDlg::addPortEntry(const PortIdentity& port) {
  const QString name = QString::fromStdString(port.port);
  const int index = AddSortedEntry(
      *m_portList, QString::fromStdString(PortListName(port, env_.serial.usesWindowsPortNames())),
      name);
  const QString toolTip =
      port.description.empty() ? name : name + "\n" + QString::fromStdString(port.description);
  m_portList->setItemData(index, toolTip, Qt::ToolTipRole);
  if (m_portList->currentIndex() == index) m_portList->setToolTip(toolTip);
  return index;
}

std::optional<std::string> CDoravizDlg::selectedPortName() const {
  const int index = m_portList->currentIndex();
  if (index < 0) return std::nullopt;
  return m_portList->itemData(index).toString().toStdString();
}

void CDoravizDlg::OnSysCommand(uint32_t command, intptr_t /*parameter*/) {
  switch (command & 0xFFF0) {
    case kAboutCommand: {
      CAboutDlg about(this);
      about.exec();
      break;
    }
    case kMinimizeCommand:
      showMinimized();
      break;
    case kCloseCommand:
      close();
      break;
    default:
      break;
  }
}

void CDoravizDlg::done(int result) {
  if (!stopUploadsBeforeClosing()) return;
  if (m_workers.waitBeforeClosing([this](bool shown) { showWaitingNote(shown); }))
    QDialog::done(result);
}

void CDoravizDlg::showWaitingNote(bool shown) {
  for (QWidget* control :
       {static_cast<QWidget*>(m_portList), static_cast<QWidget*>(m_findButton),
        static_cast<QWidget*>(m_retrieveButton), static_cast<QWidget*>(m_statusLine),
        static_cast<QWidget*>(m_manageButton), static_cast<QWidget*>(m_sendGButton),
        static_cast<QWidget*>(m_allBoardsButton)})
    control->setEnabled(!shown);
  m_waitingNote->setVisible(shown);
  if (shown) m_waitingNote->raise();
}

void CDoravizDlg::keyPressEvent(QKeyEvent* event) {
  // The main window closes only as a window does (its close box, Alt+F4, the system menu): ending
  // the program is never one stray key away. The window has no default button: Enter presses the
  // button that has the focus and does nothing elsewhere; Esc does nothing.
  if (TakeEnterKey(*this, *event, [] {})) return;
  if (IsCancelKey(*event)) return;
  QDialog::keyPressEvent(event);
}

void CDoravizDlg::contextMenuEvent(QContextMenuEvent* event) {
  if (!m_systemMenu) {
    QDialog::contextMenuEvent(event);
    return;
  }
  m_systemMenu->popup(event->globalPos());
}

}  // namespace doraviz::ui
