#include "common/port_combo_box.h"

#include <QAbstractItemView>
#include <QScrollBar>

namespace doraviz::ui {

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent) {
  view()->setTextElideMode(Qt::ElideLeft);  // should a name still not fit, its end shows
}

void PortComboBox::showPopup() {
  QComboBox::showPopup();
  QAbstractItemView* list = view();
  QWidget* popup = list->window();
  const int scrollBar =
      list->verticalScrollBar()->isVisible() ? list->verticalScrollBar()->width() : 0;
  const int wanted = list->sizeHintForColumn(0) + scrollBar +
                     (popup->width() - list->viewport()->width() - scrollBar);
  if (popup->width() < wanted) popup->resize(wanted, popup->height());
}

}  // namespace doraviz::ui
