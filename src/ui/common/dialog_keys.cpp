/*
 * Sorts out Enter and Esc for dialogs from the key event and the focused widget.
 */
#include "ui/common/dialog_keys.h"

#include <QPushButton>

namespace doraviz::ui {

bool IsEnterKey(const QKeyEvent& event) {
  const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier, so that bit is masked out first; Ctrl+Enter still
  // fails.
  return enter && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsCancelKey(const QKeyEvent& event) {
  return event.matches(QKeySequence::Cancel);
}

bool TakeEnterKey(const QWidget& window, const QKeyEvent& event, const std::function<void()>& ok) {
  if (!IsEnterKey(event)) return false;
  if (auto* button = qobject_cast<QPushButton*>(window.focusWidget())) {
    if (button->isEnabled()) button->click();
    // A disabled button still takes the key, so ok does not run instead.
    return true;
  }
  ok();
  return true;
}

}  // namespace doraviz::ui
