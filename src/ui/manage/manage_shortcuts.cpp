// "Load Shortcuts..." and "Editor...": the species shortcut file and its list.

#include <span>

#include "ui/common/dialog_units.h"
#include "ui/common/file_dialogs.h"
#include "ui/common/window_reporter.h"
#include "ui/manage/manage_dialog.h"
#include "ui/manage/shortcut_list.h"

namespace doraviz::ui {

void Manage::OnLoadShortcuts() {
  const QString path = services_.fileDialogs.askOpenFileName(this, ShortcutFileRequest());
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
  bool linesLeftUnread = false;
  const int32_t result =
      doraviz::ReadShortcutFile(path, m_shortcuts, m_shortcutCount, reporter, &linesLeftUnread);
  // A file that was not read leaves the table, and what the note says of it, as they were.
  if (result == 0) showUnreadLinesNote(linesLeftUnread);
  return result;
}

// The note takes the foot of the list's place while it shows, so no row hides behind it.
void Manage::showUnreadLinesNote(bool shown) {
  const DialogUnits du(font());
  m_list->setGeometry(du.rect(7, 201, 203, shown ? 102 : 123));
  m_unreadLinesNote->setVisible(shown);
}

void Manage::OnEditor() {
  // Nothing watches the file: after editing, the operator loads it again.
  if (services_.editorLauncher.open(QString::fromStdString(m_bcfPath))) return;
  WindowReporter reporter(this, services_.messageBoxes);
  reporter.showMessage(MessageKind::Failure,
                       "No editor could be started for " + m_bcfPath +
                           ". Open it in a text editor, then load it again with \"Load "
                           "Shortcuts...\".",
                       "");
}

}  // namespace doraviz::ui
