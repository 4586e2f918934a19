#include "retrieval/record_number.h"

#include <limits>

namespace doraviz {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<int32_t> ScanRecordNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;

  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    if (value <= kMax + 1) value = value * 10 + (text[at] - '0');
  if (negative) value = -value;
  if (value > kMax) return std::numeric_limits<int32_t>::max();
  if (value < -kMax - 1) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

std::optional<int32_t> RecordNumberTracker::update(std::string_view text) {
  for (size_t i = scanned_; i < text.size(); ++i)
    if (text[i] == '\r') lastCr_ = i;
  scanned_ = text.size();
  if (lastCr_ == kNone) return std::nullopt;

  if (text.size() - lastCr_ - 1 >= kCompleteAfter) {
    auto number = ScanRecordNumber(text.substr(lastCr_ + 1));
    if (!number) return std::nullopt;
    earlierNumber_ = number;
    floor_ = lastCr_;
    return number;
  }

  // The number after the last CR may be incomplete: the nearest earlier CR that gives a number
  // wins. A CR that gives none now gives none later, since something other than white space
  // stands between it and the last CR, unless only white space does: so the next walk stops where
  // the white space before the last CR begins.
  for (size_t i = lastCr_; i-- > floor_;) {
    if (text[i] != '\r') continue;
    if (auto number = ScanRecordNumber(text.substr(i + 1))) {
      earlierNumber_ = number;
      break;
    }
  }
  size_t blankRun = lastCr_;
  while (blankRun > floor_ && IsSpace(text[blankRun - 1])) --blankRun;
  floor_ = blankRun;
  return earlierNumber_;
}

}  // namespace doraviz
