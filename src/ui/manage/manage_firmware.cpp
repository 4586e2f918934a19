// "Update Firmware...": an EEPROM image to the board's loader on a worker, traced in the link log,
// and the dialog's close held off until that worker has returned.
#include <csignal>
#include <memory>
#include <optional>
#include <utility>

#include "core/firmware/firmware_check.h"
#include "core/firmware/firmware_update.h"
#include "core/status/status_line_fields.h"
#include "core/status/status_query.h"
#include "ui/common/dialog_units.h"
#include "ui/common/file_dialogs.h"
#include "ui/common/ui_thread.h"
#include "ui/common/window_reporter.h"
#include "ui/manage/link_log_view.h"
#include "ui/manage/manage_dialog.h"

namespace doraviz::ui {

void Manage::OnUpdateFirmware() {
  if (m_workers.busy()) return;  // one transfer at a time; the button is off meanwhile anyway

  const QString path = services_.fileDialogs.askOpenFileName(this, FirmwareImageRequest());
  if (path.isEmpty()) return;

  // The image is read and checked once, before the port is opened; the worker sends the bytes
  // that were checked, and owns them and the port until it returns.
  // The progress of a firmware transfer is sent: the worker goes on once the bar shows it.
  WindowReporter reporter(this, services_.messageBoxes, m_progress, Delivery::Sent);
  std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, path.toStdString());
  if (!image) return;
  PortHandle port =
      OpenFirmwarePort(env_, reporter, m_portName, static_cast<int32_t>(image->bytes.size()));
  if (!port) return;

  // The dialog's button stays off until the worker has returned.
  m_firmwareButton->setEnabled(false);
  connect(
      &m_workers, &WorkerTracker::allFinished, this, [this] { m_firmwareButton->setEnabled(true); },
      Qt::SingleShotConnection);
  // A worker's function is copied: the transfer it owns is shared with nothing else.
  auto transfer =
      std::make_shared<std::pair<FirmwareImage, PortHandle>>(std::move(*image), std::move(port));
  const bool check = m_checkAfterUpdate->isChecked();
  // The check's own stop: closing the dialog ends the wait for the board, never the transfer.
  auto checkStop = std::make_shared<StopRequest>();
  m_checkStop = checkStop;
  m_checkText->clear();
  m_workers.start([this, transfer, check, checkStop, timing = m_checkTiming,
                   portName = m_portName] {
    WindowReporter workerReporter(this, services_.messageBoxes, m_progress, Delivery::Sent);
    LinkLogView log(m_log);
    // The version the check compares with, asked on the port the update holds before the loader
    // hears a byte, and not traced.
    std::optional<int32_t> before;
    if (check)
      if (const std::optional<StatusAnswer> status =
              AskStatusOnOpenPort(*transfer->second, env_, portName))
        if (status->status) before = status->status->versionCode;
    std::chrono::nanoseconds burnSentAt{0};
    const uint32_t result = FirmwareThreadProc(transfer->first, transfer->second, env_,
                                               workerReporter, log, &burnSentAt);
    if (result != 0 || !check) return;
    CallOnUiThread(this, Delivery::Posted, [this] {
      m_checkText->setText(QStringLiteral("Firmware Check: waiting for the board to restart..."));
    });
    Environment checkEnv{env_.serial, env_.clock, *checkStop};
    const FirmwareCheck found =
        CheckFirmwareAfterBurn(checkEnv, portName, before, burnSentAt, timing);
    const std::string text = FirmwareCheckText(found, timing);
    CallOnUiThread(this, Delivery::Sent, [this, found, text] {
      firmwareCheckEnded(found, std::string(kFirmwareCheckCaption) + ": " + text);
    });
    workerReporter.showMessage(
        found.tookNewFirmware() ? MessageKind::Success : MessageKind::Failure,
        "The board " + text + ".", kFirmwareCheckCaption);
  });
}

void Manage::firmwareCheckEnded(const FirmwareCheck& check, const std::string& text) {
  m_checkText->setText(QString::fromStdString(text));
  if (!check.statusAfter) return;
  // The fields show the board as it answered after its restart.
  m_statusAfterUpdate = check.statusAfter;
  m_statusText = check.statusAfter->line;
  ParseStatusLine();
  m_firmwareText = FormatFirmwareText(m_firmwareMajor, m_firmwareMinor);
  m_recordsText = FormatRecordsText(m_recordCount, m_recordCapacity);
  DoDataExchange(false);
}

void Manage::done(int result) {
  // A wait for the board to restart ends at once; a transfer runs on.
  if (m_checkStop) m_checkStop->request(SIGINT);
  if (m_workers.waitBeforeClosing([this](bool shown) { showWaitingNote(shown); }))
    QDialog::done(result);
}

void Manage::showWaitingNote(bool shown) {
  if (!m_waitingNote)
    m_waitingNote =
        MakeWaitingNote(this, QStringLiteral("Waiting for the firmware transfer to finish..."),
                        DialogUnits(font()).rect(64, 120, 179, 24));
  m_waitingNote->setText(m_downloading
                             ? QStringLiteral("Waiting for the species download to finish...")
                             : QStringLiteral("Waiting for the firmware transfer to finish..."));
  m_waitingNote->setVisible(shown);
  if (shown) m_waitingNote->raise();
}

}  // namespace doraviz::ui
