#pragma once

// What the window tests share: the services a test hands its windows (message boxes and file
// dialogs that record what they were asked and answer as the test scripted them, so no modal box
// stops an offscreen test, and an editor launcher that records what it would open).
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "core/link/clock.h"
#include "ui/common/window_services.h"

namespace doraviz::test {

struct ShownMessage {
  QString caption;
  QString text;
  bool question = false;
};

// Records every box; questions take the scripted answers in turn, then No.
class ScriptedMessageBoxes final : public ui::MessageBoxes {
 public:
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
};

// The clock of a window whose upload is to be held at a known point: the upload's pause after the
// `holdAt`-th chunk of records waits until the test opens the gate. Time is the virtual clock's.
class GatedClock final : public Clock {
 public:
  GatedClock(Clock& inner, int holdAt) : inner_(inner), holdAt_(holdAt) {}

  std::chrono::nanoseconds now() const override { return inner_.now(); }
  void sleep(std::chrono::nanoseconds duration) override {
    if (duration == std::chrono::milliseconds(20) && ++pauses_ == holdAt_) {
      std::unique_lock lock(mutex_);
      held_ = true;
      opened_.wait(lock, [this] { return open_; });
    }
    inner_.sleep(duration);
  }
  bool held() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  // Lets the upload go on, noting the moment it did.
  void open() {
    std::lock_guard lock(mutex_);
    openedAt = inner_.now();
    open_ = true;
    opened_.notify_all();
  }
  std::chrono::nanoseconds openedAt{};

 private:
  Clock& inner_;
  const int holdAt_;
  std::atomic<int> pauses_{0};
  std::mutex mutex_;
  std::condition_variable opened_;
  bool held_ = false, open_ = false;
};

// Answers file and folder dialogs with the scripted paths in turn, then as if cancelled.
class ScriptedFileDialogs final : public ui::FileDialogs {
 public:
  QString askSaveFileName(QWidget*, const ui::FileDialogRequest& request) override {
    return answer(request);
  }
  QString askOpenFileName(QWidget*, const ui::FileDialogRequest& request) override {
    return answer(request);
  }
  // A folder's caption is recorded as the request's.
  QString askFolder(QWidget*, const QString& caption) override {
    ui::FileDialogRequest request;
    request.caption = caption;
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
};

// Records the files it was asked to open in an editor; `starts` says whether an editor started.
class RecordingEditorLauncher final : public ui::EditorLauncher {
 public:
  bool open(const QString& path) override {
    opened << path;
    return starts;
  }
  QStringList opened;
  bool starts = true;
};

// The services of one test, all scripted; they must outlive the windows they are handed to.
struct ScriptedServices {
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs files;
  RecordingEditorLauncher editor;

  ui::WindowServices services() { return {boxes, files, editor}; }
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
