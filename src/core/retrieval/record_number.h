#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace doraviz {

// Reads an integer the way formatted input with "%d" does: white space (CR and LF included) is
// skipped, then an optional sign and decimal digits. Nothing when no digit follows. A number too
// large for 32 bits is held at the nearest bound.
std::optional<int32_t> ScanRecordNumber(std::string_view text);

// Follows the record numbers in the record text as it grows. The board puts a record number after
// each CR; the number after the last CR is taken once at least five bytes follow that CR. Until
// then the number may still be incomplete, and the number after the nearest earlier CR that gives
// one is taken instead.
//
// Each call looks only at the bytes stored since the previous call and at the CRs from the one
// where the previous search started on, so the cost stays linear in the length of the data.
class RecordNumberTracker {
 public:
  // `text` is the record text held so far (it only ever grows). Returns the record number when
  // one is taken from it.
  std::optional<int32_t> update(std::string_view text);

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  static constexpr size_t kCompleteAfter = 5;  // bytes after a CR before its number is trusted

  size_t scanned_ = 0;     // bytes already looked at for CRs
  size_t lastCr_ = kNone;  // position of the last CR
  // CRs below this position were tried before; what they give is `earlierNumber_`.
  size_t floor_ = 0;
  std::optional<int32_t> earlierNumber_;
};

}  // namespace doraviz
