/*
 * Makes, labels and fills the tree widget that lists shortcut entries, keeping no state of its
 * own: everything lives in the widget. MakeShortcutList creates it with no columns,
 * SetShortcutColumns then gives it three, and ShowShortcuts can run as often as a new table
 * arrives, since it drops the old rows first.
 */
#include "ui/manage/shortcut_list.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>

#include "ui/common/controls.h"

namespace doraviz::ui {

QTreeWidget* MakeShortcutList(int id, QWidget* parent) {
  auto* list = Named(new QTreeWidget(parent), id);
  list->setRootIsDecorated(false);
  list->setItemsExpandable(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setHeaderHidden(false);
  list->setColumnCount(0);
  // Without this the last column would stretch to fill the view and ignore the width set for it.
  list->header()->setStretchLastSection(false);
  list->header()->setSectionsMovable(false);
  return list;
}

void SetShortcutColumns(QTreeWidget& list) {
  const int w = QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Position"));
  list.setHeaderLabels(
      {QStringLiteral("Position"), QStringLiteral("Code"), QStringLiteral("Name")});
  // The header labels raised the column count from zero to three, so alignment and widths come
  // after them.
  for (int column = 0; column < 3; ++column)
    list.headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
  list.setColumnWidth(0, w);
  list.setColumnWidth(1, w);
  list.setColumnWidth(2, 5 * w);
}

void ShowShortcuts(QTreeWidget& list, std::string_view labels,
                   std::span<const ShortcutEntry> entries) {
  list.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* row = new QTreeWidgetItem(&list);
    // The label is the single character at the row's index, so `labels` must be at least as long
    // as `entries`: with "AB", row 1 shows B.
    row->setText(0, QString(QChar(labels[i])));
    row->setText(1, QString::fromStdString(entries[i].code));
    row->setText(2, QString::fromStdString(entries[i].name));
  }
}

}  // namespace doraviz::ui
