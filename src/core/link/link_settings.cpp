/*
 * Builds a mode string from a baud rate and parses one strictly from left to right. The parsing
 * helpers share one cursor and move it only past what they accept, so the first mismatch ends the
 * parse with no settings.
 */
#include "core/link/link_settings.h"

#include <charconv>
#include <cstdio>

namespace doraviz {

std::string FormatModeString(uint32_t baudRate) {
  char text[32];
  std::snprintf(text, sizeof text, "%u,n,8,1", baudRate);
  return text;
}

namespace {

bool TakeNumber(const std::string& text, size_t& at, uint32_t& value) {
  const char* first = text.data() + at;
  const char* last = text.data() + text.size();
  // Leading spaces and signs are refused, and a number beyond 32 bits is an error.
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || end == first) return false;
  at = static_cast<size_t>(end - text.data());
  return true;
}

bool TakeComma(const std::string& text, size_t& at) {
  if (at >= text.size() || text[at] != ',') return false;
  ++at;
  return true;
}

}  // namespace

std::optional<LinkSettings> ParseModeString(const std::string& mode) {
  LinkSettings settings;
  size_t at = 0;
  uint32_t baud = 0, data = 0, stop = 0;
  if (!TakeNumber(mode, at, baud) || baud == 0 || !TakeComma(mode, at)) return std::nullopt;
  if (at >= mode.size()) return std::nullopt;
  // Setting bit 0x20 folds upper case to lower: 'N' (0x4E) becomes 'n' (0x6E).
  char parity = static_cast<char>(mode[at] | 0x20);
  if (parity != 'n' && parity != 'e' && parity != 'o' && parity != 'm' && parity != 's')
    return std::nullopt;
  ++at;
  if (!TakeComma(mode, at) || !TakeNumber(mode, at, data) || data < 5 || data > 8)
    return std::nullopt;
  if (!TakeComma(mode, at) || !TakeNumber(mode, at, stop) || (stop != 1 && stop != 2))
    return std::nullopt;
  // Trailing text is refused: "115200,n,8,1x" leaves the cursor at 12 of 13.
  if (at != mode.size()) return std::nullopt;
  settings.baudRate = baud;
  settings.parity = parity;
  settings.dataBits = static_cast<uint8_t>(data);
  settings.stopBits = static_cast<uint8_t>(stop);
  return settings;
}

}  // namespace doraviz
