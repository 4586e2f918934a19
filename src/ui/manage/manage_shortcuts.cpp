// "Load Shortcuts..." and "Editor...": the species shortcut file and its list.

#include "ui/common/window_reporter.h"
#include "ui/manage/manage_dialog.h"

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
  m_list->clear();
  for (int32_t i = 0; i < m_shortcutCount; ++i) {
    const ShortcutEntry& entry = m_shortcuts[static_cast<size_t>(i)];
    auto* row = new QTreeWidgetItem(m_list);
    row->setText(0, QString(QChar(m_positionLabels[static_cast<size_t>(i)])));
    row->setText(1, QString::fromStdString(entry.code));
    row->setText(2, QString::fromStdString(entry.name));
  }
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
