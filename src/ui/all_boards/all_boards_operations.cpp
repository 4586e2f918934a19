// The All Boards dialog's operations: what each button gathers from the operator and checks once
// for every board, before the core's operation on every board is started with it; and the run's
// report saved where the operator says.
#include "ui/all_boards/all_boards_operations.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/every_board/every_board_operation.h"
#include "core/firmware/firmware_all.h"
#include "core/firmware/firmware_update.h"
#include "core/retrieval/records_file_name.h"
#include "core/retrieval/retrieve_all.h"
#include "core/species/shortcut_file.h"
#include "core/species/species_all.h"
#include "core/species/species_download.h"
#include "ui/all_boards/all_boards_dialog.h"
#include "ui/all_boards/every_board_run.h"
#include "ui/common/file_dialogs.h"
#include "ui/common/resource_ids.h"
#include "ui/common/window_reporter.h"
#include "ui/manage/shortcut_list.h"

namespace doraviz::ui {

namespace {

std::unique_ptr<EveryBoardOperation> GatherFind(OperationChoice& /*choice*/) {
  return std::make_unique<FindAll>();
}

std::unique_ptr<EveryBoardOperation> GatherRetrieve(OperationChoice& choice) {
  const QString folder = choice.services.fileDialogs.askFolder(
      &choice.dialog, QStringLiteral("Folder for the records files"));
  if (folder.isEmpty()) return nullptr;
  // The run's report is left beside its records files, named for the same start.
  choice.reportPlace = {folder.toStdString(), LocalTimeNow()};
  return std::make_unique<RetrieveAll>(choice.reportPlace.folder, choice.reportPlace.started);
}

std::unique_ptr<EveryBoardOperation> GatherShortcuts(OperationChoice& choice) {
  const QString path =
      choice.services.fileDialogs.askOpenFileName(&choice.dialog, ShortcutFileRequest());
  if (path.isEmpty()) return nullptr;

  // The file is read and judged once, with the words of Manage Board, before any port is touched.
  WindowReporter reporter(&choice.dialog, choice.services.messageBoxes);
  ShortcutTable table;
  int32_t count = 0;
  bool linesLeftUnread = false;
  if (ReadShortcutFile(path.toStdString(), table, count, reporter, &linesLeftUnread) != 0)
    return nullptr;
  std::vector<ShortcutEntry> entries(table.begin(), table.begin() + count);
  ShowShortcuts(choice.shortcutList, kPositionLabels, entries);
  if (linesLeftUnread) reporter.showMessage(MessageKind::Note, kShortcutLinesNotReadText, "");
  if (std::optional<std::string> refusal = SpeciesTableRefusal(entries)) {
    reporter.showMessage(MessageKind::Failure, *refusal, kSpeciesDownloadCaption);
    return nullptr;
  }
  return std::make_unique<SpeciesAll>(std::move(entries), path.toStdString());
}

std::unique_ptr<EveryBoardOperation> GatherFirmware(OperationChoice& choice) {
  const QString path =
      choice.services.fileDialogs.askOpenFileName(&choice.dialog, FirmwareImageRequest());
  if (path.isEmpty()) return nullptr;

  // The image is read and checked once, and a bad checksum asked about once, before any board is
  // touched; every board is sent the bytes that were checked. Once every board's status is in,
  // the run names the boards and the image in one question before any board is updated.
  WindowReporter reporter(&choice.dialog, choice.services.messageBoxes);
  std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, path.toStdString());
  if (!image) return nullptr;

  std::string traceFolder;
  if (choice.traceEachUpdate) {
    const QString folder = choice.services.fileDialogs.askFolder(
        &choice.dialog, QStringLiteral("Folder for the trace files"));
    if (folder.isEmpty()) return nullptr;
    traceFolder = folder.toStdString();
  }
  // The image's path is not kept in the report: its name, as the dialog read it.
  std::string name = image->name;
  return std::make_unique<FirmwareAll>(std::move(*image), std::move(name), std::move(traceFolder),
                                       LocalTimeNow(), choice.check);
}

// On the row of buttons, in dialog units; Stop follows at 305.
constexpr AllBoardsOperation kOperations[] = {
    {"Find", res::kFindAllButton, 7, 50, GatherFind},
    {"Retrieve All...", res::kRetrieveAllButton, 61, 72, GatherRetrieve},
    {"Download Shortcuts...", res::kShortcutsAllButton, 137, 88, GatherShortcuts},
    {"Update Firmware...", res::kFirmwareAllButton, 229, 72, GatherFirmware},
};

}  // namespace

std::span<const AllBoardsOperation> AllBoardsOperations() {
  return kOperations;
}

void AllBoardsDialog::OnSaveReport() {
  if (run_ || lastReport_.empty()) return;
  FileDialogRequest dialog;
  dialog.caption = QStringLiteral("Save Report");
  dialog.filter = QStringLiteral("JSON Files (*.json)|*.json||");
  dialog.defaultSuffix = QStringLiteral("json");
  const QString path = services_.fileDialogs.askSaveFileName(this, dialog);
  if (path.isEmpty()) return;
  std::string why;
  if (!WriteReportFile(path.toStdString(), lastReport_, &why)) {
    WindowReporter reporter(this, services_.messageBoxes);
    reporter.showMessage(MessageKind::Failure, "The report could not be written: " + why,
                         "Save Report");
  }
}

}  // namespace doraviz::ui
