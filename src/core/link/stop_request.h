#pragma once

#include <atomic>

namespace doraviz {

// A request to stop the operation under way, made from a signal handler (or a console control
// handler) and read by the ports. It holds the number of the signal that asked, 0 while nobody
// has. Setting and reading it take no lock, so a handler may set it at any moment.
class StopRequest {
 public:
  // Records the first request; a later one keeps the first signal. Safe in a signal handler.
  void request(int signal) noexcept {
    int none = 0;
    signal_.compare_exchange_strong(none, signal);
  }
  bool requested() const noexcept { return signal_.load() != 0; }
  // The signal that asked first, 0 when none did.
  int signal() const noexcept { return signal_.load(); }

 private:
  std::atomic<int> signal_{0};
  static_assert(std::atomic<int>::is_always_lock_free, "a signal handler cannot take a lock");
};

// The process's stop request: the command-line tool's signal handlers set it, its ports obey it,
// and the POSIX ports end their waits early once it is set. Nothing else sets it, so the windows
// never see it.
StopRequest& ProcessStopRequest();

}  // namespace doraviz
