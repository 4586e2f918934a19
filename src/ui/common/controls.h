#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

#include "ui/common/resource_ids.h"
#include "ui/common/resources.h"

namespace doraviz::ui {

// Gives `control` its number as its object name, so handlers and tests find it (ControlById).
template <typename Control>
Control* Named(Control* control, int id) {
  control->setObjectName(QString::number(id));
  return control;
}

// A push button with its number. No window has a default button that moves with the focus: Enter
// clicks the button that has the focus, and elsewhere the window decides (TakeEnterKey).
inline QPushButton* Button(const QString& text, int id, QWidget* parent) {
  auto* button = Named(new QPushButton(text, parent), id);
  button->setAutoDefault(false);
  return button;
}

// The OK button of a box whose one default button it is: it takes Enter, the main key or the
// keypad's, wherever the focus is.
inline QPushButton* DefaultOkButton(QWidget* parent) {
  auto* ok = Named(new QPushButton(QStringLiteral("OK"), parent), res::kOk);
  ok->setDefault(true);
  return ok;
}

// The control of `dialog` with the number `id` as a `Control`, or null when there is none or it is
// of another kind.
template <typename Control>
Control* FindControl(const QWidget& dialog, int id) {
  return qobject_cast<Control*>(ControlById(dialog, id));
}

}  // namespace doraviz::ui
