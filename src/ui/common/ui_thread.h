#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

namespace doraviz::ui {

// How a worker's call reaches the user-interface thread.
enum class Delivery {
  Posted,  // queued; the worker goes on at once
  Sent,    // the worker waits until the call has run
};

// Runs `call` on the thread of `context` (a widget: the user-interface thread). Called on that
// thread it runs at once. A call still queued when `context` is destroyed is dropped, and a
// worker waiting for it is released.
template <typename Call>
void CallOnUiThread(QObject* context, Delivery delivery, Call&& call) {
  if (QThread::currentThread() == context->thread()) {
    std::forward<Call>(call)();
    return;
  }
  QMetaObject::invokeMethod(
      context, std::forward<Call>(call),
      delivery == Delivery::Sent ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

}  // namespace doraviz::ui
