#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// "115200,n,8,1": the mode string the link settings are built from.
std::string FormatModeString(uint32_t baudRate);

// Reads a mode string "baud,parity,data,stop" into settings with no flow control and DTR off.
// Nothing when it is malformed.
std::optional<LinkSettings> ParseModeString(const std::string& mode);

}  // namespace doraviz
