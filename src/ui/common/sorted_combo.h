#pragma once

#include <QComboBox>
#include <QString>
#include <QVariant>

namespace doraviz::ui {

// Adds `text` to a sorted list, in its place by case-insensitive order after any equal entries,
// with `data` as the entry's data, and returns its index. Adding an entry leaves the selection as
// it was: on the entry it was on, or none. What is selected is the caller's choice (Find Boards
// selects the first entry in sort order, not the first one added).
int AddSortedEntry(QComboBox& list, const QString& text, const QVariant& data = {});

}  // namespace doraviz::ui
