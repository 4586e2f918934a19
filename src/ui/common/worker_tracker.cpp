#include "ui/common/worker_tracker.h"

#include <QEventLoop>
#include <QLabel>
#include <algorithm>

namespace doraviz::ui {

WorkerTracker::~WorkerTracker() {
  waitForAll();
}

void WorkerTracker::start(std::function<void()> work) {
  QThread* thread = QThread::create(std::move(work));
  threads_.push_back(thread);
  // `finished` comes from the worker's own thread; the queued connection brings it here.
  connect(
      thread, &QThread::finished, this, [this, thread] { onThreadFinished(thread); },
      Qt::QueuedConnection);
  thread->start(QThread::NormalPriority);
}

void WorkerTracker::onThreadFinished(QThread* thread) {
  thread->wait();  // it has signalled its end; this only lets it return
  threads_.erase(std::remove(threads_.begin(), threads_.end(), thread), threads_.end());
  delete thread;
  if (threads_.empty()) emit allFinished();
}

void WorkerTracker::waitForAll() {
  if (!busy()) return;
  // The last worker's end is delivered by this thread's event loop, so it cannot slip in between
  // the check above and the loop below.
  QEventLoop loop;
  connect(this, &WorkerTracker::allFinished, &loop, &QEventLoop::quit);
  loop.exec();
}

bool WorkerTracker::waitBeforeClosing(const std::function<void(bool)>& showNote) {
  if (closing_) return false;
  if (busy()) {
    closing_ = true;
    showNote(true);
    waitForAll();
    showNote(false);
    closing_ = false;
  }
  return true;
}

QLabel* MakeWaitingNote(QWidget* window, const QString& text, const QRect& geometry) {
  auto* note = new QLabel(text, window);
  note->setObjectName(QStringLiteral("waitingNote"));
  note->setAlignment(Qt::AlignCenter);
  note->setFrameStyle(QFrame::Panel | QFrame::Raised);
  note->setAutoFillBackground(true);
  note->setGeometry(geometry);
  note->hide();
  return note;
}

}  // namespace doraviz::ui
