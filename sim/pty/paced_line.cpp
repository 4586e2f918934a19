/*
 * Schedules the board's outgoing bytes as bursts on one line, each starting no earlier than the
 * one before it and any pause end. The caller asks nextDue() when to wake, takes a run from due()
 * and reports what it wrote through sent(), which drops a finished burst.
 */
#include "sim/pty/paced_line.h"

#include <algorithm>

namespace doraviz::sim {

void PacedLine::send(const uint8_t* bytes, size_t count) {
  if (hangUpAt_ || count == 0) return;
  // After a quiet spell lineFreeAt_ lies in the past; at_ then keeps an answer from starting
  // before the byte it answers has arrived.
  const Nanos start = std::max(lineFreeAt_, at_);
  bursts_.push_back({start, std::string(reinterpret_cast<const char*>(bytes), count)});
  lineFreeAt_ = start + kByteTime * static_cast<int64_t>(count);
}

void PacedLine::pause(std::chrono::milliseconds quiet) {
  lineFreeAt_ = std::max(lineFreeAt_, at_) + quiet;
}

void PacedLine::hangUp() {
  if (!hangUpAt_) hangUpAt_ = std::max(lineFreeAt_, at_);
}

std::string_view PacedLine::due(Nanos now) const {
  if (bursts_.empty()) return {};
  const Burst& burst = bursts_.front();
  if (now < burst.start) return {};
  // Byte k of a burst is due once its ten bits are out: start + (k + 1) byte times.
  const auto onWire = static_cast<size_t>((now - burst.start) / kByteTime);
  const size_t dueCount = std::min(onWire, burst.bytes.size());
  if (dueCount <= burst.sent) return {};
  return std::string_view(burst.bytes).substr(burst.sent, dueCount - burst.sent);
}

void PacedLine::sent(size_t count) {
  if (bursts_.empty()) return;
  Burst& burst = bursts_.front();
  burst.sent += count;
  if (burst.sent >= burst.bytes.size()) bursts_.pop_front();
}

void PacedLine::delay(Nanos late) {
  for (Burst& burst : bursts_) burst.start += late;
  lineFreeAt_ += late;
  if (hangUpAt_) *hangUpAt_ += late;
}

// With a slice of 8, an untouched 20-byte burst is next due at start + 8 byte times, about 694
// microseconds in, when due() yields those 8 bytes.
std::optional<PacedLine::Nanos> PacedLine::nextDue(size_t slice) const {
  if (bursts_.empty()) return std::nullopt;
  const Burst& burst = bursts_.front();
  const size_t upTo = std::min(burst.sent + std::max<size_t>(slice, 1), burst.bytes.size());
  return burst.start + kByteTime * static_cast<int64_t>(upTo);
}

}  // namespace doraviz::sim
