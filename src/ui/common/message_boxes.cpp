#include "common/message_boxes.h"

#include <QMessageBox>

namespace doraviz::ui {
namespace {

class RealMessageBoxes final : public MessageBoxes {
 public:
  void show(QWidget* owner, const QString& caption, const QString& text) override {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);  // a path or a board's bytes are never markup
    box.exec();
  }

  bool ask(QWidget* owner, const QString& caption, const QString& text) override {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }
};

RealMessageBoxes realBoxes;
MessageBoxes* activeBoxes = &realBoxes;

}  // namespace

MessageBoxes& ActiveMessageBoxes() {
  return *activeBoxes;
}

MessageBoxes* ReplaceMessageBoxes(MessageBoxes* boxes) {
  MessageBoxes* previous = activeBoxes;
  activeBoxes = boxes ? boxes : &realBoxes;
  return previous;
}

}  // namespace doraviz::ui
