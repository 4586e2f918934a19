#pragma once

#include <cstdint>

namespace doraviz {

// 8 data bits, no parity, one stop bit, no flow control of any kind, DTR not raised, raw bytes.
struct LinkSettings {
  uint32_t baudRate = 115200;
  uint8_t dataBits = 8;
  char parity = 'n';
  uint8_t stopBits = 1;
  bool dtrEnabled = false;

  bool operator==(const LinkSettings&) const = default;
};

inline constexpr uint32_t kBoardBaudRate = 115200;

}  // namespace doraviz
