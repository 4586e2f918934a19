#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace doraviz::sim {

// One byte on the wire at 115200 baud, 8N1: ten bits.
inline constexpr std::chrono::nanoseconds kByteTime{1'000'000'000LL * 10 / 115200};

// The board's side of the line, as the model sees it. Bytes sent go out one after the other at
// wire speed, after whatever was sent before; a pause holds the line quiet before the next bytes.
class BoardOutput {
 public:
  virtual ~BoardOutput() = default;
  virtual void send(const uint8_t* bytes, size_t count) = 0;
  virtual void pause(std::chrono::milliseconds quiet) = 0;
  // The board drops off the line (unplugged) once everything sent so far has gone out.
  virtual void hangUp() = 0;
  // The moment the board acts from: when the byte it is taking has crossed the wire.
  virtual std::chrono::nanoseconds moment() const = 0;

  void send(std::string_view text) {
    send(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  void send(const std::vector<uint8_t>& bytes) { send(bytes.data(), bytes.size()); }
};

}  // namespace doraviz::sim
