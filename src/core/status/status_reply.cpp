#include "core/status/status_reply.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "core/text/decimal_number.h"
#include "core/text/shown_text.h"

namespace doraviz {

namespace {

// A status number: "%d", wrapping past the 32-bit range (see NumberOverflow).
bool ScanInt(std::string_view text, size_t& at, int32_t& value) {
  const std::optional<int32_t> number = ReadDecimal(text, at, NumberOverflow::kWrap);
  if (!number) return false;
  value = *number;
  return true;
}

bool ScanComma(std::string_view text, size_t& at) {
  if (at >= text.size() || text[at] != ',') return false;
  ++at;
  return true;
}

}  // namespace

std::optional<BoardStatus> ParseStatusReply(const uint8_t* reply, size_t count) {
  count = std::min(count, kStatusReplySize);
  if (reply == nullptr || count == 0) return std::nullopt;
  const auto* bytes = reinterpret_cast<const char*>(reply);
  std::string_view text(bytes, std::find(bytes, bytes + count, '\0') - bytes);
  if (text.empty()) return std::nullopt;

  if (text.front() == '%') {
    // At least one byte must remain between the three leading bytes and the final one:
    // "%ab1Q,104,12,4000x" leaves "1Q,104,12,4000".
    text.remove_suffix(1);  // the final byte of the frame
    if (text.size() <= 3) return std::nullopt;
    text.remove_prefix(3);  // '%' and the two bytes after it
  } else if (text.front() != '1') {
    return std::nullopt;
  }

  BoardStatus status;
  size_t comma = text.find(',');
  size_t nameLength = comma == std::string_view::npos ? text.size() : comma;
  if (nameLength == 0 || nameLength > 254) return std::nullopt;
  status.typeName = std::string(text.substr(0, nameLength));
  size_t at = nameLength;
  // White space may stand before a number but not before a comma: "1Q, 104,12,4000" passes and
  // "1Q,104 ,12,4000" fails. Text after the last number is ignored.
  if (!ScanComma(text, at) || !ScanInt(text, at, status.versionCode) || !ScanComma(text, at) ||
      !ScanInt(text, at, status.recordCount) || !ScanComma(text, at) ||
      !ScanInt(text, at, status.recordCapacity))
    return std::nullopt;
  return status;
}

std::string FormatStatusLine(const std::optional<BoardStatus>& status) {
  if (!status) return kFallbackStatusLine;
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, ":  ver %1d.%1d   %d/%d records",
                status->versionCode / 100, status->versionCode % 100, status->recordCount,
                status->recordCapacity);
  return ShownBoardText(status->typeName) + numbers;
}

}  // namespace doraviz
