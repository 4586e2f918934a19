#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace doraviz {

// The board's answer to "b#", parsed.
struct BoardStatus {
  std::string typeName;     // the board's bytes, at least one, no comma
  int32_t versionCode = 0;  // firmware version times 100
  int32_t recordCount = 0;
  int32_t recordCapacity = 0;

  bool operator==(const BoardStatus&) const = default;
};

// The status reply is read into this many bytes, and never taken from beyond them.
inline constexpr size_t kStatusReplySize = 64;

// The status line shown when the board's answer is rejected. It reads back as type "????",
// version 0.0 and 0 of 0 records.
inline constexpr const char* kFallbackStatusLine = "????:  ver 0.0   0/0 records";

// Judges a status reply: plain ("1Q,104,12,4000") or framed ('%', two bytes, the fields, one
// final byte). The text runs to the first zero byte, and at most to the 64th byte. Nothing when the
// reply is empty, starts with another byte, or does not give all four fields.
std::optional<BoardStatus> ParseStatusReply(const uint8_t* reply, size_t count);

// "1Q:  ver 1.4   12/4000 records" (UTF-8), or the fallback line for nothing. The type name is
// shown with its control characters written out (ShownBoardText), so that no board's line can
// act on a terminal or show as two lines.
std::string FormatStatusLine(const std::optional<BoardStatus>& status);

}  // namespace doraviz
