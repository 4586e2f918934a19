#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace doraviz {

// A request to stop the operation under way, made once a stop signal (or a console control event)
// has come, and obeyed by the ports. It holds the number of the signal that asked, 0 while nobody
// has.
//
// A stop and a write to a port exclude each other: a write runs through sendUnlessStopped, no
// write begins once a stop was asked for, and the stop is in force only once the writes under way
// have ended. So every write either ended before the stop or was never begun, and "no board was
// sent the burn command after the stop" holds without exception. Since request() may wait, a
// signal handler only asks (ask()) and wakes a thread that makes the request.
class StopRequest {
 public:
  // Records the first request, and returns once the writes under way have ended: from then on
  // the stop is in force (requested()). A later request keeps the first signal. Never called from
  // inside a write.
  void request(int signal) {
    std::unique_lock lock(mutex_);
    ask(signal);
    idle_.wait(lock, [this] { return writing_ == 0; });
    inForce_.store(true);
  }
  // Records the first request without waiting for anything, as a signal handler may (the atomic
  // is lock-free): no write begins from now on, and a call that the signal interrupted sees the
  // stop asked for as soon as it returns. request() puts the stop in force later.
  void ask(int signal) noexcept {
    int none = 0;
    asked_.compare_exchange_strong(none, signal);
  }
  // A stop was asked for: no write begins from now on, and whatever fails from now on failed
  // because of it.
  bool asked() const noexcept { return asked_.load() != 0; }
  // The stop is in force: it was asked for and no write that began before it is still under way.
  bool requested() const noexcept { return inForce_.load(); }
  // The signal that asked first, 0 when none did.
  int signal() const noexcept { return asked_.load(); }

  // Runs `send` (a write to a port, returning its success) unless a stop was asked for, holding
  // the stop back until `send` has returned. False, with nothing sent, once a stop was asked.
  template <typename Send>
  bool sendUnlessStopped(const Send& send) {
    {
      std::lock_guard lock(mutex_);
      if (asked_.load() != 0) return false;
      ++writing_;
    }
    struct Done {
      StopRequest& stop;
      ~Done() {
        {
          std::lock_guard lock(stop.mutex_);
          --stop.writing_;
        }
        stop.idle_.notify_all();
      }
    } done{*this};
    return send();
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int writing_ = 0;            // writes under way, guarded by mutex_
  std::atomic<int> asked_{0};  // read without a lock; a write begins only under mutex_
  std::atomic<bool> inForce_{false};
};

// The process's stop request: the command-line tool's stop signals set it, its ports obey it,
// and the POSIX ports end their waits early once it is set. Nothing else sets it, so the windows
// never see it.
StopRequest& ProcessStopRequest();

}  // namespace doraviz
