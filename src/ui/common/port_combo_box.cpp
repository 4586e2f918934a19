#include "ui/common/port_combo_box.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QScrollBar>

namespace doraviz::ui {

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);  // typed text never becomes an entry
  // Qt's editable box completes typed text to an entry and, when the field loses the focus or
  // takes Enter, selects the entry that text names and reports it as chosen: "c" then Tab would
  // ask another port for its status. The field's text is the operator's alone.
  setCompleter(nullptr);
  disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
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
