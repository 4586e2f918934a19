#pragma once

#include <QProgressBar>
#include <QString>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "core/link/port_identity.h"

namespace doraviz::ui {

// The All Boards dialog's table: one row per listed port with its name, its adapter, the board's
// type and status line, a progress bar and what became of the port. Used on the user-interface
// thread only; the workers' news reaches it through EveryBoardRun.
class BoardsTable final : public QTreeWidget {
  Q_OBJECT

 public:
  enum Column { kPort, kAdapter, kType, kStatus, kProgress, kOutcome, kColumns };

  explicit BoardsTable(QWidget* parent = nullptr);

  // One row per port, in list order, each "probing" with an empty bar. A row shows the last part of
  // its port's name (ttyUSB0, COM3), the whole name on hovering, and its adapter's serial number
  // or description (AdapterText), the description and ids on hovering.
  void setPorts(const std::vector<PortIdentity>& ports);
  // Rows for `ports` after the others, alike; returns the first new row.
  int addPorts(const std::vector<PortIdentity>& ports);
  int rows() const { return topLevelItemCount(); }
  const PortIdentity& port(int row) const { return ports_[static_cast<size_t>(row)]; }

  // The row's port left the system's list: its outcome says "unplugged" before whatever it says,
  // now and after (a board at work on it still tells how its work ended).
  void setUnplugged(int row);
  bool unplugged(int row) const { return unplugged_[static_cast<size_t>(row)]; }

  void setBoard(int row, const QString& type, const QString& statusLine);
  // The row's state or outcome; `detail`, the whole message behind it, shows on hovering.
  void setOutcome(int row, const QString& text, const QString& detail = {});
  QString text(int row, Column column) const;
  QString toolTip(int row, Column column) const;
  QProgressBar* bar(int row) const;

 private:
  void addRow(const PortIdentity& port);

  std::vector<PortIdentity> ports_;  // each row's
  std::vector<bool> unplugged_;      // each row's
  std::vector<QString> outcomes_;    // each row's own word, and the message behind it
  std::vector<QString> details_;
};

}  // namespace doraviz::ui
