#include "core/retrieval/record_number.h"

#include <limits>

#include "core/link/char_classes.h"

namespace doraviz {

void RecordNumberScan::feed(char c) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  switch (stage_) {
    case Stage::kSpace:
      if (IsSpace(c)) return;
      if (c == '+' || c == '-') {
        negative_ = c == '-';
        stage_ = Stage::kSign;
        return;
      }
      [[fallthrough]];
    case Stage::kSign:
    case Stage::kDigits:
      if (!IsDigit(c)) {
        stage_ = Stage::kEnded;
        return;
      }
      stage_ = Stage::kDigits;
      hasDigits_ = true;
      // Past the 32-bit range the value only needs to stay past it.
      if (magnitude_ <= kMax + 1) magnitude_ = magnitude_ * 10 + (c - '0');
      return;
    case Stage::kEnded:
      return;
  }
}

std::optional<int32_t> RecordNumberScan::number() const {
  if (!hasDigits_) return std::nullopt;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  const int64_t value = negative_ ? -magnitude_ : magnitude_;
  if (value > kMax) return std::numeric_limits<int32_t>::max();
  if (value < -kMax - 1) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

std::optional<int32_t> ScanRecordNumber(std::string_view text) {
  RecordNumberScan scan;
  for (size_t at = 0; at < text.size() && !scan.ended(); ++at) scan.feed(text[at]);
  return scan.number();
}

std::optional<int32_t> RecordNumberTracker::update(std::string_view added) {
  // The last CR among the added bytes, held as a pointer while they are walked: its place in the
  // whole text is worked out once, after the walk, which keeps the walk as cheap as one over the
  // whole text.
  const char* lastCrAdded = nullptr;
  for (const char& c : added) {
    if (c == '\r') {
      if (onlySpaceSinceLastCr_) {
        lastRunHasEarlierCr_ = true;
      } else {
        // A new run: the one before it, if a CR came before, has its number for good.
        if (lastCrAdded || lastCr_ != kNone)
          if (auto number = afterLastRun_.number()) earlierNumber_ = number;
        afterLastRun_ = RecordNumberScan();
        lastRunHasEarlierCr_ = false;
        onlySpaceSinceLastCr_ = true;
      }
      lastCrAdded = &c;
    } else if (!IsSpace(c)) {
      onlySpaceSinceLastCr_ = false;
    }
    afterLastRun_.feed(c);
  }
  if (lastCrAdded) lastCr_ = scanned_ + static_cast<size_t>(lastCrAdded - added.data());
  scanned_ += added.size();
  if (lastCr_ == kNone) return std::nullopt;

  if (scanned_ - lastCr_ - 1 >= kCompleteAfter) return afterLastRun_.number();
  // The number after the last CR may be incomplete: the nearest earlier CR that gives a number
  // wins. A CR before it in the same run reads that same number as it stands.
  if (lastRunHasEarlierCr_)
    if (auto number = afterLastRun_.number()) return number;
  return earlierNumber_;
}

}  // namespace doraviz
