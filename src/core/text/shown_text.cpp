#include "core/text/shown_text.h"

#include <cstdint>

#include "core/text/byte_text.h"

namespace doraviz {

namespace {

// The C0 controls, DEL, and the C1 controls, which a terminal may act on as well (0x9B is CSI).
bool IsControl(uint8_t byte) {
  return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
}

}  // namespace

std::string ShownBoardText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (!IsControl(byte)) {
      shown += Latin1ToUtf8(bytes.substr(at, 1));
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else {
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0x0F];
    }
  }
  return shown;
}

}  // namespace doraviz
