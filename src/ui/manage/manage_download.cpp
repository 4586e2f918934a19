// "Download to board...": the species shortcut table goes to the board, on a worker, so the
// dialog keeps answering through the board's handshakes (up to half a minute).
#include <QGuiApplication>
#include <memory>
#include <vector>

#include "core/species/species_download.h"
#include "ui/common/resource_ids.h"
#include "ui/common/resources.h"
#include "ui/common/window_reporter.h"
#include "ui/manage/manage_dialog.h"

namespace doraviz::ui {
namespace {

// The download's reports from its worker; the busy cursor goes before the message that tells the
// outcome.
class CursorEndingReporter final : public Reporter {
 public:
  CursorEndingReporter(Manage* owner, MessageBoxes& boxes) : owner_(owner), inner_(owner, boxes) {}

  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    Manage* owner = owner_;
    CallOnUiThread(owner, Delivery::Sent, [owner] { owner->endDownloadCursor(); });
    inner_.showMessage(kind, text, caption);
  }
  void portNotOpened(const std::string& caption, const std::string& port,
                     const std::string& error) override {
    Manage* owner = owner_;
    CallOnUiThread(owner, Delivery::Sent, [owner] { owner->endDownloadCursor(); });
    inner_.portNotOpened(caption, port, error);
  }

 private:
  Manage* owner_;
  WindowReporter inner_;
};

}  // namespace

void Manage::OnDownloadToBoard() {
  if (m_downloading) return;
  // The worker has a copy of the table and of the port's name; the dialog takes back the shortened
  // names and the name as the open left it once the worker has ended. Loading another table waits
  // until then.
  auto table = std::make_shared<std::vector<ShortcutEntry>>(m_shortcuts.begin(),
                                                            m_shortcuts.begin() + m_shortcutCount);
  auto port = std::make_shared<std::string>(m_portName);
  setDownloading(true);
  // No firmware transfer starts on the board meanwhile.
  m_firmwareButton->setEnabled(false);
  connect(
      &m_workers, &WorkerTracker::allFinished, this, [this] { m_firmwareButton->setEnabled(true); },
      Qt::SingleShotConnection);
  m_workers.start([this, table, port] {
    CursorEndingReporter reporter(this, services_.messageBoxes);
    DownloadSpeciesTable(env_, *port, *table, reporter);
    CallOnUiThread(this, Delivery::Posted, [this, table, port] {
      std::copy(table->begin(), table->end(), m_shortcuts.begin());
      m_portName = *port;
      setDownloading(false);
    });
  });
}

void Manage::setDownloading(bool downloading) {
  m_downloading = downloading;
  m_downloadButton->setEnabled(!downloading);
  if (QWidget* load = ControlById(*this, res::kLoadShortcutsButton)) load->setEnabled(!downloading);
  if (downloading) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_downloadCursor = true;
  } else {
    endDownloadCursor();
  }
}

void Manage::endDownloadCursor() {
  if (m_downloadCursor) QGuiApplication::restoreOverrideCursor();
  m_downloadCursor = false;
}

}  // namespace doraviz::ui
