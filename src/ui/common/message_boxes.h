#pragma once

#include <QString>
#include <QWidget>

namespace doraviz::ui {

// The message boxes the windows show. The program uses the real ones; a test puts in its own to
// read what was said and answer without a modal box. Used on the user-interface thread only.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // A box with `text`, `caption` and an OK button; returns once it was dismissed.
  virtual void show(QWidget* owner, const QString& caption, const QString& text) = 0;

  // A Yes/No question with No as the default; true for Yes.
  virtual bool ask(QWidget* owner, const QString& caption, const QString& text) = 0;
};

// The boxes in use.
MessageBoxes& ActiveMessageBoxes();

// Puts `boxes` in use (null: the real ones again) and returns the ones that were in use.
MessageBoxes* ReplaceMessageBoxes(MessageBoxes* boxes);

}  // namespace doraviz::ui
