#pragma once

#include <QPlainTextEdit>
#include <QString>

#include "core/protocol/link_trace.h"

namespace doraviz::ui {

// The link log in the Manage Board dialog's log box. A worker's entry is appended on the
// user-interface thread, and the worker waits until it stands there. Entries go at the end of the
// document, so each one costs what it adds however long the log has grown. The box shows the
// log's "\r\n" line ends as its own line breaks; the text it holds is the log with "\n" for each.
// What the board sent is shown as ShownBoardText shows it: a line break or an escape sequence in a
// reply is written out, so the box's lines are the log's entries.
class LinkLogView final : public LinkLog {
 public:
  explicit LinkLogView(QPlainTextEdit* view) : view_(view) {}

  void append(std::string_view entry) override;
  void appendReceived(std::string_view head, std::string_view bytes) override;

 private:
  QPlainTextEdit* view_;
};

// Appends `text` at the end of the box, on the calling (user-interface) thread. The operator's
// selection stays; a view that showed the end keeps showing it, one scrolled back stays put.
void AppendToLogBox(QPlainTextEdit& view, const QString& text);

}  // namespace doraviz::ui
