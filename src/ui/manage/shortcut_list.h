#pragma once

#include <QTreeWidget>
#include <span>
#include <string_view>

#include "core/species/shortcut_file.h"

namespace doraviz::ui {

// The list a species shortcut table is shown in: report rows, one selected at a time, nothing
// edited in place, numbered `id`. Its columns come with SetShortcutColumns.
QTreeWidget* MakeShortcutList(int id, QWidget* parent);

// The columns Position, Code and Name, left-aligned: the first two as wide as "Position" in the
// font a window has before it is given one, the last five times that.
void SetShortcutColumns(QTreeWidget& list);

// Replaces the list's rows with `entries`, each after its position's label in `labels`.
void ShowShortcuts(QTreeWidget& list, std::string_view labels,
                   std::span<const ShortcutEntry> entries);

}  // namespace doraviz::ui
