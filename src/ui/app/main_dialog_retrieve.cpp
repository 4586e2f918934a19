// "&Retrieve Data...": uploads the board's records into a CSV file on a worker.
#include <algorithm>
#include <memory>

#include "core/platform/file_paths.h"
#include "core/retrieval/upload.h"
#include "ui/app/main_dialog.h"
#include "ui/common/board_globals.h"
#include "ui/common/file_dialogs.h"
#include "ui/common/port_boxes.h"
#include "ui/common/window_reporter.h"

namespace doraviz::ui {

namespace {

// The reporter of the part before the worker, which notes whether it told the operator anything:
// a refused path is told by the core, a port that cannot be opened by the window.
class NotingReporter final : public Reporter {
 public:
  explicit NotingReporter(Reporter& inner) : inner_(inner) {}
  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    told_ = true;
    inner_.showMessage(kind, text, caption);
  }
  bool askYesNo(const std::string& text, const std::string& caption) override {
    return inner_.askYesNo(text, caption);
  }
  void setProgressRange(int32_t low, int32_t high) override { inner_.setProgressRange(low, high); }
  void setProgressPosition(int32_t position) override { inner_.setProgressPosition(position); }
  bool told() const { return told_; }

 private:
  Reporter& inner_;
  bool told_ = false;
};

}  // namespace

void CDoravizDlg::OnRetrieveData() {
  if (m_portList->count() == 0) {
    ShowNoBoardFound(services_.messageBoxes, this);
    return;
  }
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
  // The port obeys this upload's own stop, which closing the window may ask for.
  auto stop = std::make_shared<StopRequest>();
  Environment uploadEnv{env_.serial, env_.clock, *stop};
  NotingReporter before(*reporter);
  std::string error;
  std::optional<UploadJob> job =
      PrepareUpload(uploadEnv, *port, path, g_boardRecordCount, before, &error);
  if (!job) {
    // A refused path was told; a port that cannot be opened is told here, and no file touched.
    if (!before.told()) ShowPortNotOpened(services_.messageBoxes, this, "", *port, error);
    return;
  }
  // The status the window last read, when it was this port's.
  if (g_boardStatusPort == *port) job->board = g_boardStatus;

  // The single-byte form of the path, as the window keeps it; the path was judged to fit.
  m_uploadPath.fill('\0');
  const std::string narrow = NarrowPathForm(path).value_or(std::string());
  std::copy_n(narrow.begin(), std::min(narrow.size(), m_uploadPath.size() - 1),
              m_uploadPath.begin());

  // The worker owns the port and its own copy of the path from here on; a later click cannot
  // change them under it.
  m_boardPort = std::move(job->port);
  job->port = std::move(m_boardPort);
  auto handOver = std::make_shared<UploadJob>(std::move(*job));
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::erase_if(m_uploads, [](const RunningUpload& upload) { return upload.ended->load(); });
  m_uploads.push_back({stop, ended});
  Clock& clock = env_.clock;
  m_workers.start([handOver, reporter, stop, ended, &clock] {
    UploadThreadProc(std::move(*handOver), *reporter, clock);
    ended->store(true);
  });
}

bool CDoravizDlg::stopUploadsBeforeClosing() {
  std::erase_if(m_uploads, [](const RunningUpload& upload) { return upload.ended->load(); });
  const bool running = std::any_of(m_uploads.begin(), m_uploads.end(),
                                   [](const auto& upload) { return !upload.stop->requested(); });
  if (!running) return true;
  if (!services_.messageBoxes.ask(
          this, QStringLiteral("Retrieve Data"),
          QStringLiteral("An upload is still under way. Stop it and close?\n\nThe records "
                         "file is left as it was; the records received so far are kept in the "
                         "partial file beside it.")))
    return false;
  // Each port fails its next read, at most a read's time-out from now; the worker then keeps what
  // came and ends.
  for (const RunningUpload& upload : m_uploads) upload.stop->request(1);
  return true;
}

}  // namespace doraviz::ui
