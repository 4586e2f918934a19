/*
 * Keeps test time that jumps instead of waiting; a zero or negative sleep or a past moment leaves
 * it unchanged.
 */
#include "sim/virtual_clock.h"

namespace doraviz::sim {

std::chrono::nanoseconds VirtualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void VirtualClock::sleep(std::chrono::nanoseconds duration) {
  std::lock_guard lock(mutex_);
  if (duration > std::chrono::nanoseconds::zero()) now_ += duration;
}

void VirtualClock::advanceTo(std::chrono::nanoseconds moment) {
  std::lock_guard lock(mutex_);
  if (moment > now_) now_ = moment;
}

}  // namespace doraviz::sim
