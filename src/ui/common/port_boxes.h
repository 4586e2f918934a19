#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "ui/common/message_boxes.h"

namespace doraviz::ui {

// The text of the box of an action the operator started on a port that cannot be opened: "Could
// not open COM port", then the port, the cause in words and what to do (PortOpenFailureText),
// from `error` as the open gave it.
QString PortNotOpenedText(const std::string& port, const std::string& error);

// Shows that box, owned by `owner`, under `caption` (the program's name when empty). For every
// action the operator starts by hand on one port; the probe and the status query of a selection
// stay silent.
void ShowPortNotOpened(MessageBoxes& boxes, QWidget* owner, const std::string& caption,
                       const std::string& port, const std::string& error);

// Shows, owned by `owner`, that no board has been found yet and Find... lists them: for an action
// the operator starts while the port list is empty.
void ShowNoBoardFound(MessageBoxes& boxes, QWidget* owner);

}  // namespace doraviz::ui
