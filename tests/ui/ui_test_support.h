#pragma once

// What the window tests share: message boxes and file dialogs that record what they were asked
// and answer as the test scripted them, so no modal box stops an offscreen test.
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "ui/common/file_dialogs.h"
#include "ui/common/message_boxes.h"

namespace doraviz::test {

struct ShownMessage {
  QString caption;
  QString text;
  bool question = false;
};

// Records every box; questions take the scripted answers in turn, then No.
class ScriptedMessageBoxes final : public ui::MessageBoxes {
 public:
  ScriptedMessageBoxes() : previous_(ui::ReplaceMessageBoxes(this)) {}
  ~ScriptedMessageBoxes() override { ui::ReplaceMessageBoxes(previous_); }

  void show(QWidget*, const QString& caption, const QString& text) override {
    shown.push_back({caption, text, false});
  }
  bool ask(QWidget*, const QString& caption, const QString& text) override {
    shown.push_back({caption, text, true});
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<ShownMessage> shown;
  std::deque<bool> answers;

 private:
  ui::MessageBoxes* previous_;
};

// Answers file dialogs with the scripted paths in turn, then as if cancelled.
class ScriptedFileDialogs final : public ui::FileDialogs {
 public:
  ScriptedFileDialogs() : previous_(ui::ReplaceFileDialogs(this)) {}
  ~ScriptedFileDialogs() override { ui::ReplaceFileDialogs(previous_); }

  QString askSaveFileName(QWidget*, const ui::FileDialogRequest& request) override {
    return answer(request);
  }
  QString askOpenFileName(QWidget*, const ui::FileDialogRequest& request) override {
    return answer(request);
  }

  std::vector<ui::FileDialogRequest> requests;
  std::deque<QString> paths;

 private:
  QString answer(const ui::FileDialogRequest& request) {
    requests.push_back(request);
    if (paths.empty()) return {};
    QString path = paths.front();
    paths.pop_front();
    return path;
  }
  ui::FileDialogs* previous_;
};

// Runs `check` on the modal dialog that the next statement opens, once it shows. `check` should
// close it, or the test stays in that dialog's modal run.
inline void WhenModalOpens(std::function<void(QDialog&)> check) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, check] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        dialog && dialog->isVisible()) {
      poll->stop();
      poll->deleteLater();
      check(*dialog);
    }
  });
  poll->start();
}

}  // namespace doraviz::test
