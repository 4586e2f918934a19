#pragma once

#include <chrono>
#include <mutex>

#include "core/link/clock.h"

namespace doraviz::sim {

// A clock that moves only when someone waits on it: sleeps and port reads jump straight to the
// moment they end, so every time-out runs exactly and at once. Safe to share between threads:
// time only ever moves forward. Threads on one clock do not wait for one another: each one's
// sleeps and reads move the time of all, so a thread may find that far more time passed between
// two of its steps than it waited itself, as on a computer that stalls.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(std::chrono::nanoseconds start = std::chrono::hours(1)) : now_(start) {}

  std::chrono::nanoseconds now() const override;
  void sleep(std::chrono::nanoseconds duration) override;
  // Moves the clock to `moment` unless it is already past it.
  void advanceTo(std::chrono::nanoseconds moment);

 private:
  mutable std::mutex mutex_;
  std::chrono::nanoseconds now_;
};

}  // namespace doraviz::sim
