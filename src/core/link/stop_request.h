#pragma once

#include <atomic>

namespace doraviz {

// The one way a stop reaches the work under way. Whoever may stop the work owns it (the command
// line its stop signals' request, a window's run its own) and hands it to the work in the
// Environment; the work only obeys it. Once it is requested no port opens, no write to a port
// begins, a port's read fails and its wait ends within 50 ms, a wait on a file's reader ends, and
// the loops of the work start nothing further. What failed from then on failed because of it.
//
// A stop and a write to a port exclude each other: a write runs through sendUnlessStopped, and a
// write that began before the stop runs to its end and says what it did. So a command that went
// out is never reported as not sent, and no board is sent the burn command after the stop.
class StopRequest {
 public:
  StopRequest() = default;
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Records the first request with the number of the signal that made it (a window's Stop asks as
  // Ctrl-C does); a later request keeps the first. Waits for nothing and takes no lock, so a
  // signal handler may make it.
  void request(int signal) noexcept {
    int none = 0;
    signal_.compare_exchange_strong(none, signal);
  }
  bool requested() const noexcept { return signal_.load() != 0; }
  // The signal that asked first, 0 while nobody has.
  int signal() const noexcept { return signal_.load(); }

  // Runs `send` (a write to a port, returning its success) unless a stop was requested: false,
  // with nothing sent, once it was.
  template <typename Send>
  bool sendUnlessStopped(const Send& send) const {
    if (requested()) return false;
    return send();
  }

 private:
  std::atomic<int> signal_{0};
  static_assert(std::atomic<int>::is_always_lock_free, "a signal handler cannot take a lock");
};

}  // namespace doraviz
