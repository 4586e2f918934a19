#include "ui/common/message_boxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

namespace doraviz::ui {
namespace {

// Under a window manager the caption stands in the frame's title bar beside the frame's buttons,
// often in bold. Qt sizes a box by its text and leaves the caption little more than its width in
// the application's font, so a short text cuts "Species Download" to "Spe... ad". A spacer across
// the box's layout keeps it as wide as the caption needs; a wider text widens it further.
void WidenForCaption(QMessageBox& box) {
  QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
  titleFont.setBold(true);
  const int caption = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle());
  // The window icon and the minimize, maximize and close buttons, each about a title bar square,
  // and the gaps between them and around the caption: five squares (under openbox four were too
  // few for "Species Download").
  const int buttons = 5 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const QMargins margins = grid->contentsMargins();
  const int width = caption + buttons - margins.left() - margins.right();
  if (width <= 0) return;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

void DesktopMessageBoxes::show(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);  // a path or a board's bytes are never markup
  WidenForCaption(box);
  box.exec();
}

bool DesktopMessageBoxes::ask(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  WidenForCaption(box);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace doraviz::ui
