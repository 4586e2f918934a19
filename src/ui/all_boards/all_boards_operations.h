#pragma once

#include <QTreeWidget>
#include <QWidget>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/every_board/every_board_operation.h"
#include "core/firmware/firmware_check.h"
#include "ui/common/window_services.h"

namespace doraviz::ui {

// Where a run of the All Boards dialog leaves its report beside its files (Retrieve All's folder),
// named for the run's start.
struct ReportPlace {
  std::string folder;  // empty: no report is left
  std::tm started{};
};

// What an operation's button reaches of the All Boards dialog while it gathers the operator's
// choice, and what it may set there.
struct OperationChoice {
  QWidget& dialog;  // the owner of its boxes and file dialogs
  const WindowServices& services;
  QTreeWidget& shortcutList;                 // shows the species table that was read
  bool traceEachUpdate = false;              // "Trace each update"
  std::optional<FirmwareCheckTiming> check;  // "Check versions after an update", with its timing
  ReportPlace reportPlace = {};              // set where the run leaves its report
};

// One operation of the All Boards dialog: its button, and what it gathers from the operator and
// checks once for every board before any port is touched.
struct AllBoardsOperation {
  const char* caption;
  int controlId;
  int left, width;  // its place on the row of buttons, in dialog units
  // The operation to run on every board; nothing when the operator cancelled, or a check refused
  // what was chosen and said why.
  std::unique_ptr<EveryBoardOperation> (*gather)(OperationChoice& choice);
};

// The dialog's operations in the order of their buttons: Find (also run as the dialog opens and
// on every port that comes), Retrieve All..., Download Shortcuts..., Update Firmware....
std::span<const AllBoardsOperation> AllBoardsOperations();

}  // namespace doraviz::ui
