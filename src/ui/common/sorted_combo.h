#pragma once

#include <QComboBox>
#include <QString>

namespace doraviz::ui {

// Adds `text` to a sorted list, in its place by case-insensitive order after any equal entries,
// and returns its index. Like the sorted lists of the windows the program was drawn for, adding an
// entry leaves the selection as it was: on the entry it was on, or none.
int AddSortedEntry(QComboBox& list, const QString& text);

}  // namespace doraviz::ui
