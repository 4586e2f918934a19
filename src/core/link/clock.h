#pragma once

#include <chrono>
#include <cstdint>

namespace doraviz {

// Time as the program sees it: a monotonic "now" and a sleep. The program wires the steady clock;
// tests wire a virtual clock that only moves when something waits.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::nanoseconds now() const = 0;
  virtual void sleep(std::chrono::nanoseconds duration) = 0;

  // Millisecond tick count, wrapping at 2^32 like the board tools' tick counter.
  uint32_t tickCount() const {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now()).count());
  }
  void sleepMs(uint32_t ms) { sleep(std::chrono::milliseconds(ms)); }
};

class SteadyClock final : public Clock {
 public:
  std::chrono::nanoseconds now() const override;
  void sleep(std::chrono::nanoseconds duration) override;
};

// The one real clock of the process.
SteadyClock& SystemClock();

}  // namespace doraviz
