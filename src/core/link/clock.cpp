/*
 * Backs the clock interface with the standard library's monotonic clock, shared process-wide
 * through one instance built on first use.
 */
#include "core/link/clock.h"

#include <thread>

namespace doraviz {

std::chrono::nanoseconds SteadyClock::now() const {
  return std::chrono::steady_clock::now().time_since_epoch();
}

void SteadyClock::sleep(std::chrono::nanoseconds duration) {
  // A zero or negative duration returns at once.
  if (duration > std::chrono::nanoseconds::zero()) std::this_thread::sleep_for(duration);
}

SteadyClock& SystemClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace doraviz
