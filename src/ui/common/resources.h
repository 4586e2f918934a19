#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace doraviz::ui {

// The application icon (resource 128), at every size the resources hold.
QIcon AppIcon();

// The 500 x 500 logo (resource 135).
QPixmap Logo();

// A string of the string table; empty for a number it does not hold.
QString ResourceString(int id);

// The caption of a message box given none: the program file's name without its extension.
QString ProgramName();

// The control of `dialog` with the number `id` (its object name), or null.
QWidget* ControlById(const QWidget& dialog, int id);

}  // namespace doraviz::ui
