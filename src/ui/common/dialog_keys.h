#pragma once

#include <QKeyEvent>
#include <QWidget>
#include <functional>

namespace doraviz::ui {

// Enter as a dialog takes it: the main Enter (Return) key or the keypad's, with no other modifier.
bool IsEnterKey(const QKeyEvent& event);

// Esc as a dialog takes it for Cancel (QKeySequence::Cancel).
bool IsCancelKey(const QKeyEvent& event);

// Enter in a window that has no default button: clicks the push button that has the focus (if it
// is enabled) and otherwise runs `ok`, the window's OK. Returns false, doing nothing, for any
// other key.
bool TakeEnterKey(const QWidget& window, const QKeyEvent& event, const std::function<void()>& ok);

}  // namespace doraviz::ui
