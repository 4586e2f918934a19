/*
 * Turns a core operation's reports into calls on the user-interface thread. Each report copies the
 * member pointers and references it needs into locals, wraps the widget work in a lambda and hands
 * it to CallOnUiThread. Messages and questions are sent, so the caller's strings outlive the
 * lambda and are captured by reference. Progress may be posted and run after the method has
 * returned, so its lambdas capture values.
 */
#include "ui/common/window_reporter.h"

#include <QCoreApplication>

#include "ui/common/port_boxes.h"
#include "ui/common/progress_bar.h"
#include "ui/common/resources.h"

namespace doraviz::ui {

QString CaptionOrProgramName(const std::string& caption) {
  return caption.empty() ? ProgramName() : QString::fromStdString(caption);
}

WindowReporter::WindowReporter(QWidget* owner, MessageBoxes& boxes, QProgressBar* progress,
                               Delivery progressDelivery)
    : owner_(owner), boxes_(boxes), progress_(progress), progressDelivery_(progressDelivery) {}

QObject* WindowReporter::Context() const {
  // The cast gives both branches one type: neither QWidget* nor QCoreApplication* converts to the
  // other.
  return owner_ ? static_cast<QObject*>(owner_) : QCoreApplication::instance();
}

void WindowReporter::showMessage(MessageKind /*kind*/, const std::string& text,
                                 const std::string& caption) {
  QWidget* owner = owner_;
  MessageBoxes& boxes = boxes_;
  CallOnUiThread(Context(), Delivery::Sent, [owner, &boxes, &text, &caption] {
    boxes.show(owner, CaptionOrProgramName(caption), QString::fromStdString(text));
  });
}

void WindowReporter::portNotOpened(const std::string& caption, const std::string& port,
                                   const std::string& error) {
  QWidget* owner = owner_;
  MessageBoxes& boxes = boxes_;
  CallOnUiThread(Context(), Delivery::Sent, [owner, &boxes, &caption, &port, &error] {
    ShowPortNotOpened(boxes, owner, caption, port, error);
  });
}

bool WindowReporter::askYesNo(const std::string& text, const std::string& caption) {
  QWidget* owner = owner_;
  MessageBoxes& boxes = boxes_;
  // Stays false if the queued call is dropped with its context, so an unanswered question counts
  // as No.
  bool yes = false;
  CallOnUiThread(Context(), Delivery::Sent, [owner, &boxes, &text, &caption, &yes] {
    yes = boxes.ask(owner, CaptionOrProgramName(caption), QString::fromStdString(text));
  });
  return yes;
}

void WindowReporter::setProgressRange(int32_t low, int32_t high) {
  QProgressBar* bar = progress_;
  if (!bar) return;
  // The bar is its own context, so an update still queued when the bar is destroyed goes with it.
  CallOnUiThread(bar, progressDelivery_, [bar, low, high] { SetProgressRange(*bar, low, high); });
}

void WindowReporter::setProgressPosition(int32_t position) {
  QProgressBar* bar = progress_;
  if (!bar) return;
  CallOnUiThread(bar, progressDelivery_, [bar, position] { SetProgressPosition(*bar, position); });
}

}  // namespace doraviz::ui
