#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/link/clock.h"
#include "core/link/port.h"
#include "core/link/stop_request.h"
#include "core/link/timeouts.h"

namespace doraviz {

class LinkTrace;

// Why an exchange with the board stopped.
enum class ExchangeError {
  None,             // it did not: the step went through
  Write,            // a write failed, or (for a write that must go out whole) fell short
  Timeout,          // nothing came where a reply was awaited
  HangUp,           // a read failed: the board is gone (unplugged, or the process was stopped)
  UnexpectedReply,  // something came, but not what the step waits for
};

// What one step of an exchange gave: its error, and the bytes it wrote or received.
struct [[nodiscard]] Exchanged {
  ExchangeError error = ExchangeError::None;
  uint32_t count = 0;

  explicit operator bool() const { return error == ExchangeError::None; }
};

// How a traced step shows its bytes in the link log.
enum class TraceAs { Text, Hex };

// The steps every board operation is made of, on a port someone else owns: send a command, pause,
// set the time-out profile, read a reply into a cleared buffer. With a trace, every send and
// receive goes into the link log as it happens (SendTraced, ReceiveTraced).
class BoardExchange {
 public:
  // A pause ends early once `stop` (when given) is requested: the step after it then fails at once
  // on the port, which obeys the same stop.
  BoardExchange(Port& port, Clock& clock, const LinkTrace* trace = nullptr,
                const StopRequest* stop = nullptr)
      : port_(port), clock_(clock), trace_(trace), stop_(stop) {}

  // Replaces the time-out profile. Its outcome stops no operation, so it is not reported.
  void useTimeouts(const Timeouts& timeouts);

  // Writes `bytes`. Fails (Write) only when the port's write fails: a write cut short by its
  // deadline counts as sent, and `count` says how much went out.
  Exchanged send(std::span<const uint8_t> bytes, TraceAs as = TraceAs::Text);
  Exchanged send(std::string_view command, TraceAs as = TraceAs::Text);

  // Writes `bytes` and fails (Write) unless every one of them went out.
  Exchanged sendWhole(std::span<const uint8_t> bytes, TraceAs as = TraceAs::Hex);
  Exchanged sendWhole(std::string_view command, TraceAs as = TraceAs::Hex);

  // Sleeps `ms` on the clock, in steps of at most 50 ms when a stop is to be heeded.
  void pause(uint32_t ms);

  // Clears `buffer`, then reads up to `count` bytes into its start under the time-out profile in
  // force. Nothing at all is a success here (count 0); a failed read is HangUp. A traced text read
  // stores a NUL after the bytes, so `buffer` must then hold count + 1 bytes.
  Exchanged receive(std::span<uint8_t> buffer, uint32_t count, TraceAs as = TraceAs::Text);
  Exchanged receive(std::span<uint8_t> buffer, TraceAs as = TraceAs::Text) {
    return receive(buffer, static_cast<uint32_t>(buffer.size()), as);
  }

  // As receive, but a reply of no bytes at all is a Timeout.
  Exchanged receiveSome(std::span<uint8_t> buffer, uint32_t count, TraceAs as = TraceAs::Text);
  Exchanged receiveSome(std::span<uint8_t> buffer, TraceAs as = TraceAs::Text) {
    return receiveSome(buffer, static_cast<uint32_t>(buffer.size()), as);
  }

  // Waits for any reply (up to 255 bytes, discarded): Timeout when nothing came, HangUp when the
  // read failed.
  Exchanged awaitAnyReply();

 private:
  Port& port_;
  Clock& clock_;
  const LinkTrace* trace_;
  const StopRequest* stop_;
};

inline std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace doraviz
