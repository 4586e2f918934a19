#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text/decimal_number.h"

namespace doraviz {

// A record number is read as "%d", held at the 32-bit bounds (see NumberOverflow).
inline constexpr NumberOverflow kRecordNumberOverflow = NumberOverflow::kClamp;

// The record number at the start of `text`; nothing when no digit follows the white space and
// sign.
std::optional<int32_t> ScanRecordNumber(std::string_view text);

// Follows the record numbers in the record text as it grows. The board puts a record number after
// each CR; the number after the last CR is taken once at least five bytes follow that CR. Until
// then the number may still be incomplete, and the number after the nearest earlier CR that gives
// one is taken instead.
//
// Each call is handed only the bytes added since the previous call and looks at each of them once,
// never back, so the cost is linear in the length of the data whatever the text holds (long runs
// of blank lines too), and the text need not be kept.
class RecordNumberTracker {
 public:
  static constexpr size_t kCompleteAfter = 5;  // bytes after a CR before its number is trusted

  // `added` is the record text that came after what the previous calls were handed. Returns the
  // record number when one is taken from the whole text so far.
  std::optional<int32_t> update(std::string_view added);

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  size_t scanned_ = 0;     // bytes of text so far
  size_t lastCr_ = kNone;  // position of the last CR
  // Every CR of one run of white space reads the same number: the one that follows the run. So
  // the CRs are followed run by run: the run that holds the last CR, and what came before it.
  bool onlySpaceSinceLastCr_ = false;  // the run of the last CR has not ended yet
  bool lastRunHasEarlierCr_ = false;   // a CR before the last one stands in the same run
  // The number after the run of the last CR.
  DecimalReader afterLastRun_{kRecordNumberOverflow};
  // The number of the latest earlier run that gives one; those runs no longer change.
  std::optional<int32_t> earlierNumber_;
};

}  // namespace doraviz
