#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QThread>
#include <functional>
#include <vector>

class QLabel;
class QWidget;

namespace doraviz::ui {

// The worker threads a window started. A window waits here before it closes, so that no worker
// outlives the window it reports to. Used on the user-interface thread only.
class WorkerTracker final : public QObject {
  Q_OBJECT

 public:
  explicit WorkerTracker(QObject* parent = nullptr) : QObject(parent) {}
  // Waits for workers still running (a window should have waited already).
  ~WorkerTracker() override;

  // Runs `work` on a new thread at normal priority and tracks it until it returns.
  void start(std::function<void()> work);

  bool busy() const { return !threads_.empty(); }

  // Returns once every tracked worker has ended. The user-interface thread keeps serving events
  // meanwhile, so a worker's message boxes and sent progress still get through. A worker's waits
  // are bounded by its port's time-outs, so this ends.
  void waitForAll();

  // For a window that is asked to close: waits for its workers, with `showNote(true)` while it
  // waits and `showNote(false)` after. False when a wait for closing is already under way, which
  // then closes the window itself.
  bool waitBeforeClosing(const std::function<void(bool)>& showNote);

 signals:
  // Emitted when the last running worker has ended.
  void allFinished();

 private:
  void onThreadFinished(QThread* thread);

  std::vector<QThread*> threads_;
  bool closing_ = false;
};

// The note a window shows over its controls while it waits for its workers before closing.
QLabel* MakeWaitingNote(QWidget* window, const QString& text, const QRect& geometry);

}  // namespace doraviz::ui
