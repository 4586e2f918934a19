#pragma once

#include <QString>
#include <QWidget>

namespace doraviz::ui {

// The message boxes the windows show. The program hands the windows the desktop's; a test hands
// them its own to read what was said and answer without a modal box. Used on the user-interface
// thread only.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // A box with `text`, `caption` and an OK button; returns once it was dismissed.
  virtual void show(QWidget* owner, const QString& caption, const QString& text) = 0;

  // A Yes/No question with No as the default; true for Yes.
  virtual bool ask(QWidget* owner, const QString& caption, const QString& text) = 0;
};

// The program's boxes: modal, plain text, at least as wide as their caption needs.
class DesktopMessageBoxes final : public MessageBoxes {
 public:
  void show(QWidget* owner, const QString& caption, const QString& text) override;
  bool ask(QWidget* owner, const QString& caption, const QString& text) override;
};

}  // namespace doraviz::ui
