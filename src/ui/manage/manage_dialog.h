#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/firmware/firmware_check.h"
#include "core/link/environment.h"
#include "core/species/shortcut_file.h"
#include "ui/common/window_services.h"
#include "ui/common/worker_tracker.h"

namespace doraviz::ui {

// The Manage Board dialog: what the main window's status line says about the selected board (type,
// firmware revision, records against capacity with a fill bar), the species shortcut table with
// its file and its download, and the firmware update with its link log. It is modal, opened anew
// for each press of "Manage...", and never asks the board for its status itself.
class Manage final : public QDialog {
  Q_OBJECT

 public:
  Manage(Environment& env, WindowServices services, QWidget* parent = nullptr);
  ~Manage() override;

  // Set before the dialog opens: the main window's status line and the selected port's name.
  void setStatusText(const std::string& text) { m_statusText = text; }
  void setPortName(const std::string& name) { m_portName = name; }
  // The port name as the last board operation left it (Windows names take the device-path form).
  const std::string& portName() const { return m_portName; }
  const std::string& bcfPath() const { return m_bcfPath; }
  const ShortcutTable& shortcuts() const { return m_shortcuts; }
  int32_t shortcutCount() const { return m_shortcutCount; }

  // When the check after a firmware update asks the board (tests make it quick).
  void setFirmwareCheckTiming(const FirmwareCheckTiming& timing) { m_checkTiming = timing; }
  // The board's status as the check after the last firmware update read it back, for the main
  // window's status line once the dialog has closed; nothing when no board answered one.
  const std::optional<StatusAnswer>& statusAfterUpdate() const { return m_statusAfterUpdate; }

  // Runs the dialog modally; the result is the close path's.
  int DoModal() { return exec(); }

  // Reads the status line back: 1 when all five fields were understood, 0 otherwise. Sets the
  // type text on success only; the four numbers as they were converted.
  int ParseStatusLine();

  // Reads a shortcut file into the table: 0 when read, -1 (after telling the operator) when it
  // cannot be opened or is not text. After a read, the note below the list says whether lines
  // after the 26th were left unread.
  int32_t ReadShortcutFile(std::string path);

  // The species download's busy cursor goes (on the user-interface thread).
  void endDownloadCursor();

  // Every way of closing ends here. While a firmware transfer runs it waits for the worker, with a
  // note saying so, then closes.
  void done(int result) override;

 public slots:
  void OnLoadShortcuts();
  void OnEditor();
  void OnDownloadToBoard();
  void OnUpdateFirmware();

 protected:
  // Runs once, just before the dialog first shows, after the status text and port are set.
  virtual bool OnInitDialog();
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void createControls();
  void showWaitingNote(bool shown);
  void showUnreadLinesNote(bool shown);
  // On the user-interface thread: what the check after the burn found, into the dialog and, when
  // the board answered, into its Firmware Rev and Records fields.
  void firmwareCheckEnded(const FirmwareCheck& check, const std::string& text);
  // Puts the three texts into their edits (false) or reads them back (true).
  void DoDataExchange(bool saveAndValidate);

  Environment& env_;
  WindowServices services_;
  bool m_initialised = false;

  QTreeWidget* m_list = nullptr;
  QLabel* m_unreadLinesNote = nullptr;  // below the list, while the table's file had more lines
  std::string m_bcfPath;
  ShortcutTable m_shortcuts;
  int32_t m_shortcutCount = 0;
  QPushButton* m_editorButton = nullptr;
  QPushButton* m_downloadButton = nullptr;
  std::string m_statusText;
  std::string m_portName;
  std::string m_positionLabels;
  std::string m_typeText;
  std::string m_firmwareText;
  std::string m_recordsText;
  uint32_t m_firmwareMajor = 0;
  uint32_t m_firmwareMinor = 0;
  uint32_t m_recordCount = 0;
  uint32_t m_recordCapacity = 0;
  QProgressBar* m_progress = nullptr;
  QPlainTextEdit* m_log = nullptr;

  // The species download runs on a worker; its button and "Load Shortcuts..." are off meanwhile.
  void setDownloading(bool downloading);
  bool m_downloading = false;
  bool m_downloadCursor = false;

  // The firmware transfer's worker: one at a time, its button held off while it runs.
  QPushButton* m_firmwareButton = nullptr;
  QLabel* m_waitingNote = nullptr;
  // After the burn the worker waits for the board to restart and reads its version back, unless
  // the box is cleared; closing the dialog ends that wait at once.
  QCheckBox* m_checkAfterUpdate = nullptr;
  QLabel* m_checkText = nullptr;
  FirmwareCheckTiming m_checkTiming;
  std::shared_ptr<StopRequest> m_checkStop;  // the running check's own; its worker holds it too
  std::optional<StatusAnswer> m_statusAfterUpdate;
  WorkerTracker m_workers;  // last: destroyed first, so no worker outlives the controls it uses
};

}  // namespace doraviz::ui
