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

// ScanRecordNumber fed one byte at a time, so that a number can be followed as its text arrives.
class RecordNumberScan {
 public:
  void feed(char c);
  // What ScanRecordNumber gives on the bytes fed so far.
  std::optional<int32_t> number() const;
  // True once a byte has ended the number (or shown that none comes): later bytes change nothing.
  bool ended() const { return stage_ == Stage::kEnded; }

 private:
  enum class Stage { kSpace, kSign, kDigits, kEnded };
  Stage stage_ = Stage::kSpace;
  bool negative_ = false;
  bool hasDigits_ = false;
  int64_t magnitude_ = 0;
};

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
  RecordNumberScan afterLastRun_;      // the number after the run of the last CR
  // The number of the latest earlier run that gives one; those runs no longer change.
  std::optional<int32_t> earlierNumber_;
};

}  // namespace doraviz
