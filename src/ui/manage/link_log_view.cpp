/*
 * Brings link log entries from the writing thread into a text box. Received bytes are first made
 * readable, then take the same path through append as other entries.
 */
#include "ui/manage/link_log_view.h"

#include <QScrollBar>
#include <QTextCursor>
#include <string>

#include "core/text/shown_text.h"
#include "ui/common/ui_thread.h"

namespace doraviz::ui {

void AppendToLogBox(QPlainTextEdit& view, const QString& text) {
  QScrollBar* bar = view.verticalScrollBar();
  // Read before the insertion: new lines can raise the maximum, and the old end would no longer
  // compare equal to it.
  const bool showedEnd = bar->value() == bar->maximum();
  // A separate cursor on the document, so the view's own cursor and selection are not used for the
  // insertion.
  QTextCursor end(view.document());
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  if (showedEnd) bar->setValue(bar->maximum());
}

void LinkLogView::append(std::string_view entry) {
  QString text = QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QPlainTextEdit* view = view_;
  CallOnUiThread(view, Delivery::Sent, [view, &text] { AppendToLogBox(*view, text); });
}

void LinkLogView::appendReceived(std::string_view head, std::string_view bytes) {
  append(std::string(head) + ShownBoardText(bytes) + "\r\n");
}

}  // namespace doraviz::ui
