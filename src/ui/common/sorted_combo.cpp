#include "ui/common/sorted_combo.h"

namespace doraviz::ui {

int AddSortedEntry(QComboBox& list, const QString& text, const QVariant& data) {
  const bool noSelection = list.currentIndex() < 0;
  int index = 0;
  while (index < list.count() &&
         QString::compare(list.itemText(index), text, Qt::CaseInsensitive) <= 0)
    ++index;
  list.insertItem(index, text, data);
  // QComboBox selects the first entry put into an empty list on its own.
  if (noSelection) list.setCurrentIndex(-1);
  return index;
}

}  // namespace doraviz::ui
