#include "core/retrieval/record_number.h"

#include "core/text/char_classes.h"

namespace doraviz {

std::optional<int32_t> ScanRecordNumber(std::string_view text) {
  size_t at = 0;
  return ReadDecimal(text, at, kRecordNumberOverflow);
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
        afterLastRun_ = DecimalReader(kRecordNumberOverflow);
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
