// "Load Shortcuts..." and "Editor...": the species shortcut file and its list.

#include <span>

#include "ui/common/window_reporter.h"
#include "ui/manage/manage_dialog.h"
#include "ui/manage/shortcut_list.h"

namespace doraviz::ui {

void Manage::OnLoadShortcuts() {
  FileDialogRequest request;
  request.filter = QStringLiteral("Board Configuration Files (*.bcf)|*.bcf||");
  request.defaultSuffix = QStringLiteral("bcf");
  const QString path = services_.fileDialogs.askOpenFileName(this, request);
  if (path.isEmpty()) return;  // cancelled: nothing changes

  // Kept whatever the read gives, so "Editor..." opens the file last chosen.
  m_bcfPath = path.toStdString();
  if (ReadShortcutFile(m_bcfPath) != 0) return;

  m_editorButton->setEnabled(true);
  m_downloadButton->setEnabled(true);
  ShowShortcuts(
      *m_list, m_positionLabels,
      std::span<const ShortcutEntry>(m_shortcuts.data(), static_cast<size_t>(m_shortcutCount)));
}

int32_t Manage::ReadShortcutFile(std::string path) {
  WindowReporter reporter(this, services_.messageBoxes);
  return doraviz::ReadShortcutFile(path, m_shortcuts, m_shortcutCount, reporter);
}

void Manage::OnEditor() {
  // Nothing watches the file: after editing, the operator loads it again.
  services_.editorLauncher.open(QString::fromStdString(m_bcfPath));
}

}  // namespace doraviz::ui
