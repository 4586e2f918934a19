/*
 * Composes the boxes about ports and shows them through the caller's MessageBoxes, which returns
 * once the box is dismissed.
 */
#include "ui/common/port_boxes.h"

#include "core/report/port_open_failure.h"
#include "core/report/reporter.h"
#include "ui/common/window_reporter.h"

namespace doraviz::ui {

QString PortNotOpenedText(const std::string& port, const std::string& error) {
  // Both parts are decoded as UTF-8; a blank line sets the fixed headline apart from the text
  // about this port.
  return QString::fromUtf8(kCouldNotOpenPortText) + QStringLiteral("\n\n") +
         QString::fromStdString(PortOpenFailureText(port, error));
}

void ShowPortNotOpened(MessageBoxes& boxes, QWidget* owner, const std::string& caption,
                       const std::string& port, const std::string& error) {
  boxes.show(owner, CaptionOrProgramName(caption), PortNotOpenedText(port, error));
}

void ShowNoBoardFound(MessageBoxes& boxes, QWidget* owner) {
  boxes.show(owner, CaptionOrProgramName(""), QString::fromUtf8(kNoBoardFoundText));
}

}  // namespace doraviz::ui
