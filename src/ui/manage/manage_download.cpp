// "Download to board...": the species shortcut table goes to the board.
#include <QGuiApplication>
#include <span>

#include "core/manage/species_download.h"
#include "ui/common/window_reporter.h"
#include "ui/manage/manage_dialog.h"

namespace doraviz::ui {
namespace {

// The exchange blocks the dialog for up to half a minute: a wait cursor shows it, and goes before
// the message that tells the outcome.
class WaitCursorReporter final : public Reporter {
 public:
  WaitCursorReporter(QWidget* owner, MessageBoxes& boxes) : inner_(owner, boxes) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursorReporter() override { restore(); }
  WaitCursorReporter(const WaitCursorReporter&) = delete;
  WaitCursorReporter& operator=(const WaitCursorReporter&) = delete;

  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    restore();
    inner_.showMessage(kind, text, caption);
  }

 private:
  void restore() {
    if (waiting_) QGuiApplication::restoreOverrideCursor();
    waiting_ = false;
  }
  WindowReporter inner_;
  bool waiting_ = true;
};

}  // namespace

void Manage::OnDownloadToBoard() {
  WaitCursorReporter reporter(this, services_.messageBoxes);
  // Names are shortened in the table itself; the list keeps showing them as read.
  std::span<ShortcutEntry> entries(m_shortcuts.data(), static_cast<size_t>(m_shortcutCount));
  DownloadSpeciesTable(env_, m_portName, entries, reporter);
}

}  // namespace doraviz::ui
