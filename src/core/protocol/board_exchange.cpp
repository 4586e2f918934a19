/*
 * Carries out the single steps of a board conversation on a borrowed port, each transfer reporting
 * an error and a byte count. The stricter steps build on the plain ones: sendWhole on send,
 * receiveSome on receive and awaitAnyReply on receiveSome. A trace, when given, takes the place of
 * the direct port call and passes on its result.
 */
#include "core/protocol/board_exchange.h"

#include <algorithm>
#include <array>

#include "core/protocol/link_trace.h"

namespace doraviz {

void BoardExchange::pause(uint32_t ms) {
  if (!stop_) {
    clock_.sleepMs(ms);
    return;
  }
  // Sleeps that add up to the pause, so a virtual clock moves exactly as far as by one.
  constexpr uint32_t kStepMs = 50;
  // The stop is looked at before each sleep: 120 ms goes as 50, 50 and 20, and a pause of 0 sleeps
  // not at all.
  for (uint32_t left = ms; left > 0 && !stop_->requested();) {
    const uint32_t step = std::min(left, kStepMs);
    clock_.sleepMs(step);
    left -= step;
  }
}

void BoardExchange::useTimeouts(const Timeouts& timeouts) {
  port_.setTimeouts(timeouts);
}

Exchanged BoardExchange::send(std::span<const uint8_t> bytes, TraceAs as) {
  Exchanged step;
  const auto size = static_cast<uint32_t>(bytes.size());
  const bool ok =
      trace_ ? SendTraced(*trace_, port_, bytes.data(), size, step.count, as == TraceAs::Hex)
             : port_.write(bytes.data(), size, step.count);
  if (!ok) step.error = ExchangeError::Write;
  return step;
}

Exchanged BoardExchange::send(std::string_view command, TraceAs as) {
  return send(BytesOf(command), as);
}

Exchanged BoardExchange::sendWhole(std::span<const uint8_t> bytes, TraceAs as) {
  Exchanged step = send(bytes, as);
  // With 3 of 5 bytes written, send succeeds with count 3 and this turns it into a Write error.
  if (step && step.count != bytes.size()) step.error = ExchangeError::Write;
  return step;
}

Exchanged BoardExchange::sendWhole(std::string_view command, TraceAs as) {
  return sendWhole(BytesOf(command), as);
}

Exchanged BoardExchange::receive(std::span<uint8_t> buffer, uint32_t count, TraceAs as) {
  // Clears the whole buffer, not just `count` bytes, so nothing of an earlier reply remains behind
  // a short one.
  std::fill(buffer.begin(), buffer.end(), uint8_t{0});
  Exchanged step;
  const bool ok =
      trace_ ? ReceiveTraced(*trace_, port_, buffer.data(), count, step.count, as == TraceAs::Hex)
             : port_.read(buffer.data(), count, step.count);
  if (!ok) step.error = ExchangeError::HangUp;
  return step;
}

Exchanged BoardExchange::receiveSome(std::span<uint8_t> buffer, uint32_t count, TraceAs as) {
  Exchanged step = receive(buffer, count, as);
  if (step && step.count == 0) step.error = ExchangeError::Timeout;
  return step;
}

Exchanged BoardExchange::awaitAnyReply() {
  // One byte larger than the read, since a traced read of 255 bytes stores its NUL at index 255.
  std::array<uint8_t, 256> scratch{};
  return receiveSome(scratch, 255);
}

}  // namespace doraviz
