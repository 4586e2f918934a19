#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/retrieval/record_number.h"

namespace doraviz {

// The record text as it arrives and the record numbers in it: the text runs to the first zero byte
// the board sent, if any, and goes to the file chunk by chunk. The record-number tracker is handed
// each chunk's bytes as they are added; of the text only a tail is held, so memory stays flat
// however many records come.
//
// The number after a CR that at least five bytes follow, whose digits something other than a
// digit ends, never changes, and no later search for a record number goes back past it. Once the
// text held grows past a bound, everything before the last such CR is dropped.
class RecordTextTail {
 public:
  explicit RecordTextTail(size_t trimAbove = 64 * 1024)
      : trimAbove_(trimAbove), trimAt_(trimAbove) {}

  // Adds a chunk as it came. Returns the part of it that extends the record text (all of it up to
  // a zero byte; nothing once one came), or nothing at all when memory ran out.
  std::optional<std::string_view> append(std::string_view chunk);

  // The record number, when one is taken from the text so far (see RecordNumberTracker).
  std::optional<int32_t> recordNumber() const { return recordNumber_; }

  // How many bytes of the text are held.
  size_t held() const { return held_.size(); }

 private:
  void trim();

  std::string held_;
  RecordNumberTracker tracker_;
  std::optional<int32_t> recordNumber_;  // what the tracker took after the last chunk
  bool ended_ = false;                   // a zero byte came: the text is complete
  size_t trimAbove_;
  size_t trimAt_;  // the size at which the next trim is tried
};

}  // namespace doraviz
