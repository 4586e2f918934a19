// "&Retrieve Data...": uploads the board's records into a CSV file on a worker.
#include <algorithm>
#include <memory>

#include "core/platform/file_paths.h"
#include "core/retrieval/upload.h"
#include "ui/app/main_dialog.h"
#include "ui/common/board_globals.h"
#include "ui/common/file_dialogs.h"
#include "ui/common/window_reporter.h"

namespace doraviz::ui {

void CDoravizDlg::OnRetrieveData() {
  const std::optional<std::string> port = selectedPortName();
  if (!port) return;

  FileDialogRequest request;
  request.filter = QStringLiteral("Comma Separated Value Files (*.csv)|*.csv||");
  request.defaultSuffix = QStringLiteral("csv");
  request.refuseReadOnly = true;
  const QString chosen = services_.fileDialogs.askSaveFileName(this, request);
  if (chosen.isEmpty()) return;
  const std::string path = chosen.toStdString();

  // The worker's reports come back to this window: boxes it owns, progress posted to its bar.
  auto reporter =
      std::make_shared<WindowReporter>(this, services_.messageBoxes, m_progress, Delivery::Posted);
  std::optional<UploadJob> job = PrepareUpload(env_, *port, path, g_boardRecordCount, *reporter);
  if (!job) return;  // a refused path was told; a port that cannot be opened shows nothing

  // The single-byte form of the path, as the window keeps it; the path was judged to fit.
  m_uploadPath.fill('\0');
  const std::string narrow = NarrowPathForm(path).value_or(std::string());
  std::copy_n(narrow.begin(), std::min(narrow.size(), m_uploadPath.size() - 1),
              m_uploadPath.begin());

  // The worker owns the port and its own copy of the path from here on; a later click cannot
  // change them under it.
  m_boardPort = std::move(job->port);
  auto handOver =
      std::make_shared<UploadJob>(UploadJob{std::move(m_boardPort), job->path, job->stop});
  Clock& clock = env_.clock;
  m_workers.start(
      [handOver, reporter, &clock] { UploadThreadProc(std::move(*handOver), *reporter, clock); });
}

}  // namespace doraviz::ui
