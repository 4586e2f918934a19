#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "sim/board_output.h"

namespace doraviz::sim {

// The board's transmit line in real time. What the board sends is queued with the moment each
// byte's last bit is on the wire (10 bits at 115200 baud, back to back, pauses kept), so that the
// bytes reach the host no sooner than a real line brings them. Times are steady-clock nanoseconds.
class PacedLine final : public BoardOutput {
 public:
  using Nanos = std::chrono::nanoseconds;

  // The moment the board acts from: when the byte it answers has arrived.
  void setMoment(Nanos at) { at_ = at; }

  void send(const uint8_t* bytes, size_t count) override;
  void pause(std::chrono::milliseconds quiet) override;
  void hangUp() override;
  Nanos moment() const override { return at_; }
  using BoardOutput::send;

  // The bytes due by `now` that have not gone out yet, as one run (the rest of the run follows
  // on the next call).
  std::string_view due(Nanos now) const;
  // `count` bytes of the run returned by due() went out.
  void sent(size_t count);
  // The host stopped taking bytes for `late`: everything still to go moves later, so that the
  // line never runs faster than its baud rate to catch up.
  void delay(Nanos late);

  // When the next `slice` bytes (or the rest of the current burst) are due; nothing when idle.
  std::optional<Nanos> nextDue(size_t slice) const;
  // When the board drops off the line: after its last byte went out. Nothing until it hung up.
  std::optional<Nanos> hangUpAt() const { return hangUpAt_; }
  bool idle() const { return bursts_.empty(); }

 private:
  struct Burst {
    Nanos start;  // the moment its first bit goes on the wire
    std::string bytes;
    size_t sent = 0;
  };
  Nanos at_{0};
  Nanos lineFreeAt_{0};
  std::optional<Nanos> hangUpAt_;
  std::deque<Burst> bursts_;
};

}  // namespace doraviz::sim
