/*
 * Shows one row per port and keeps each row's port, unplugged flag, outcome word and full message
 * in vectors parallel to the tree's items. Adding a row extends the vectors and the tree together,
 * and setPorts empties them together, so a row number stays a valid index into each. Outcomes are
 * stored bare, and the unplugged prefix is put on only as the text is shown.
 */
#include "ui/all_boards/boards_table.h"

#include <QHeaderView>

#include "core/retrieval/records_file_name.h"
#include "ui/common/progress_bar.h"

namespace doraviz::ui {

BoardsTable::BoardsTable(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setColumnCount(kColumns);
  setHeaderLabels({QStringLiteral("Port"), QStringLiteral("Adapter"), QStringLiteral("Type"),
                   QStringLiteral("Status"), QStringLiteral("Progress"),
                   QStringLiteral("Outcome")});
  header()->setSectionsMovable(false);
  // Each text column is as wide as its widest text, the whole of a failure's reason included: a
  // table wider than the dialog scrolls. The bar keeps its width.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Comes after the call for the whole header, which sets the mode of every column and would
  // otherwise undo this one.
  header()->setSectionResizeMode(kProgress, QHeaderView::Fixed);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  const QFontMetrics metrics(font());
  setColumnWidth(kProgress, metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMM")));
}

void BoardsTable::setPorts(const std::vector<PortIdentity>& ports) {
  clear();
  ports_.clear();
  unplugged_.clear();
  outcomes_.clear();
  details_.clear();
  addPorts(ports);
}

int BoardsTable::addPorts(const std::vector<PortIdentity>& ports) {
  // Taken before the loop, the row count is the index of the first new row: with 3 rows and 2 new
  // ports, 3 is returned and rows 3 and 4 appear.
  const int first = rows();
  for (const PortIdentity& port : ports) addRow(port);
  return first;
}

void BoardsTable::addRow(const PortIdentity& port) {
  ports_.push_back(port);
  unplugged_.push_back(false);
  outcomes_.push_back(QStringLiteral("probing"));
  details_.push_back(outcomes_.back());
  // Given the tree as parent, the item is appended at its end and owned by it, so its index
  // matches the entries just pushed.
  auto* row = new QTreeWidgetItem(this);
  // The port's last part, as the command line's table shows it; the whole name on hovering.
  row->setText(kPort, QString::fromStdString(ShortPortName(port.port)));
  row->setToolTip(kPort, QString::fromStdString(port.port));
  row->setText(kAdapter, QString::fromStdString(AdapterText(port)));
  row->setToolTip(kAdapter, QString::fromStdString(AdapterDetail(port)));
  row->setText(kOutcome, outcomes_.back());
  auto* bar = new QProgressBar;
  bar->setTextVisible(false);
  SetProgressRange(*bar, 0, 0);
  setItemWidget(row, kProgress, bar);
}

void BoardsTable::setBoard(int row, const QString& type, const QString& statusLine) {
  QTreeWidgetItem* item = topLevelItem(row);
  item->setText(kType, type);
  item->setText(kStatus, statusLine);
  item->setToolTip(kStatus, statusLine);
}

void BoardsTable::setOutcome(int row, const QString& text, const QString& detail) {
  const auto at = static_cast<size_t>(row);
  // Kept without the prefix, so later calls do not stack it: a row unplugged while "probing" shows
  // "unplugged; probing", and after its work "unplugged; done".
  outcomes_[at] = text;
  details_[at] = detail.isEmpty() ? text : detail;
  QString shown = text, behind = details_[at];
  if (unplugged_[at]) {
    const QString unplugged = QStringLiteral("unplugged");
    shown = unplugged + QStringLiteral("; ") + text;
    behind = unplugged + QStringLiteral("; ") + behind;
  }
  QTreeWidgetItem* item = topLevelItem(row);
  item->setText(kOutcome, shown);
  item->setToolTip(kOutcome, behind);
}

void BoardsTable::setUnplugged(int row) {
  const auto at = static_cast<size_t>(row);
  if (unplugged_[at]) return;
  unplugged_[at] = true;
  // The arguments refer to the very strings setOutcome assigns to; assigning a QString to itself
  // leaves it unchanged.
  setOutcome(row, outcomes_[at], details_[at]);
}

QString BoardsTable::text(int row, Column column) const {
  return topLevelItem(row)->text(column);
}

QString BoardsTable::toolTip(int row, Column column) const {
  return topLevelItem(row)->toolTip(column);
}

QProgressBar* BoardsTable::bar(int row) const {
  return qobject_cast<QProgressBar*>(itemWidget(topLevelItem(row), kProgress));
}

}  // namespace doraviz::ui
