#pragma once

#include <QProgressBar>
#include <QWidget>

#include "core/report/reporter.h"
#include "ui/common/message_boxes.h"
#include "ui/common/ui_thread.h"

namespace doraviz::ui {

// A core operation's reports, shown by a window: message boxes of `boxes` owned by `owner` and,
// when a bar is given, its progress. Usable from the user-interface thread and from a worker: a
// worker's message or question waits on the user-interface thread until it was answered, and its
// progress is posted or sent as `progressDelivery` says. Without an owner the boxes have no
// parent. The owner, the boxes and the bar must outlive every call: a window waits for its workers
// before it closes (WorkerTracker).
class WindowReporter final : public Reporter {
 public:
  WindowReporter(QWidget* owner, MessageBoxes& boxes, QProgressBar* progress = nullptr,
                 Delivery progressDelivery = Delivery::Posted);

  // The box is the same whatever the message's kind.
  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override;
  bool askYesNo(const std::string& text, const std::string& caption) override;
  // The box names the port, the cause in words and what to do (ShowPortNotOpened).
  void portNotOpened(const std::string& caption, const std::string& port,
                     const std::string& error) override;
  void setProgressRange(int32_t low, int32_t high) override;
  void setProgressPosition(int32_t position) override;

 private:
  // What a worker's call runs on: the owner, or the application.
  QObject* Context() const;

  QWidget* owner_;
  MessageBoxes& boxes_;
  QProgressBar* progress_;
  Delivery progressDelivery_;
};

// The caption a box shows: its own, or the program's name for none.
QString CaptionOrProgramName(const std::string& caption);

}  // namespace doraviz::ui
