#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/retrieval/record_number.h"

namespace doraviz {

// The record text as it arrives and the record numbers in it: the text runs to the first zero byte
// the board sent, if any. Each chunk goes to the record-number tracker as it is added and on to
// the file; none of the text is held, so memory stays flat however many records come.
class RecordText {
 public:
  // Adds a chunk as it came. Returns the part of it that extends the record text: all of it up to
  // a zero byte; nothing once one came.
  std::string_view append(std::string_view chunk);

  // The record number, when one is taken from the text so far (see RecordNumberTracker).
  std::optional<int32_t> recordNumber() const { return recordNumber_; }

 private:
  RecordNumberTracker tracker_;
  std::optional<int32_t> recordNumber_;  // what the tracker took after the last chunk
  bool ended_ = false;                   // a zero byte came: the text is complete
};

}  // namespace doraviz
