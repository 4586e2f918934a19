/*
 * Reads a signed decimal number with a state machine that only moves forward, from space through
 * sign and digits to ended. feed gathers sign and magnitude separately, number joins them under
 * the chosen overflow rule, and ReadDecimal drives both over a text.
 */
#include "core/text/decimal_number.h"

#include <limits>

#include "core/text/char_classes.h"

namespace doraviz {

namespace {

// 2^31, the magnitude of the smallest int32_t and one more than the largest.
constexpr uint64_t kMaxMagnitude = uint64_t{std::numeric_limits<int32_t>::max()} + 1;

}  // namespace

bool DecimalReader::feed(char c) {
  switch (stage_) {
    case Stage::kSpace:
      if (IsSpace(c)) return true;
      if (c == '+' || c == '-') {
        negative_ = c == '-';
        stage_ = Stage::kSign;
        return true;
      }
      [[fallthrough]];
    case Stage::kSign:
    case Stage::kDigits: {
      // A second sign or a space after the sign also ends the number here, so "+-5" gives none.
      if (!IsDigit(c)) {
        stage_ = Stage::kEnded;
        return false;
      }
      stage_ = Stage::kDigits;
      hasDigits_ = true;
      const auto digit = static_cast<uint64_t>(c - '0');
      // Wrapping masks at each digit, so 4294967297 becomes 1. Clamping stops adding digits once
      // past 2^31, which keeps the 64-bit magnitude from overflowing.
      if (overflow_ == NumberOverflow::kWrap)
        magnitude_ = (magnitude_ * 10 + digit) & 0xFFFF'FFFFu;
      else if (magnitude_ <= kMaxMagnitude)
        magnitude_ = magnitude_ * 10 + digit;
      return true;
    }
    case Stage::kEnded:
      return false;
  }
  return false;
}

std::optional<int32_t> DecimalReader::number() const {
  if (!hasDigits_) return std::nullopt;
  if (overflow_ == NumberOverflow::kWrap) {
    const auto magnitude = static_cast<uint32_t>(magnitude_);
    return static_cast<int32_t>(negative_ ? 0u - magnitude : magnitude);
  }
  // 2^31 itself takes the bound, because it does not fit an int32_t that could then be negated.
  if (negative_)
    return magnitude_ >= kMaxMagnitude ? std::numeric_limits<int32_t>::min()
                                       : -static_cast<int32_t>(magnitude_);
  return magnitude_ >= kMaxMagnitude ? std::numeric_limits<int32_t>::max()
                                     : static_cast<int32_t>(magnitude_);
}

std::optional<int32_t> ReadDecimal(std::string_view text, size_t& at, NumberOverflow overflow) {
  DecimalReader reader(overflow);
  while (at < text.size() && reader.feed(text[at])) ++at;
  return reader.number();
}

}  // namespace doraviz
