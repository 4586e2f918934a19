#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace doraviz {

// A request to stop the operation under way, made once a stop signal (or a console control event)
// has come, and obeyed by the ports. It holds the number of the signal that asked, 0 while nobody
// has.
//
// A stop and a write to a port exclude each other: a write runs through sendUnlessStopped, and a
// request waits for the writes under way to end before it counts, while no write starts once it
// was asked. So every write either ended before the stop or was never begun, and "no board was
// sent the burn command after the stop" holds without exception. Since request() may wait, a
// signal handler never calls it: it wakes a thread that does.
class StopRequest {
 public:
  // Records the first request, once the writes under way have ended; a later request keeps the
  // first signal. Returns when the stop counts. Never called from inside a write.
  void request(int signal) {
    std::unique_lock lock(mutex_);
    if (asked_ == 0) asked_ = signal;
    idle_.wait(lock, [this] { return writing_ == 0; });
    int none = 0;
    signal_.compare_exchange_strong(none, asked_);
  }
  bool requested() const noexcept { return signal_.load() != 0; }
  // The signal that asked first, 0 when none did.
  int signal() const noexcept { return signal_.load(); }

  // Runs `send` (a write to a port, returning its success) unless a stop was asked for, holding
  // the stop back until `send` has returned. False, with nothing sent, once a stop was asked.
  template <typename Send>
  bool sendUnlessStopped(const Send& send) {
    {
      std::lock_guard lock(mutex_);
      if (asked_ != 0) return false;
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
  int asked_ = 0;    // the signal of the first request, set before the writes under way end
  int writing_ = 0;  // writes under way
  std::atomic<int> signal_{0};  // set once the stop counts; read without a lock by the ports
};

// The process's stop request: the command-line tool's stop signals set it, its ports obey it,
// and the POSIX ports end their waits early once it is set. Nothing else sets it, so the windows
// never see it.
StopRequest& ProcessStopRequest();

}  // namespace doraviz
