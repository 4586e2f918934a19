/*
 * Cuts each chunk at a zero byte before the tracker sees it, so numbers come only from returned
 * bytes.
 */
#include "core/retrieval/record_text.h"

namespace doraviz {

std::string_view RecordText::append(std::string_view chunk) {
  if (ended_) return {};
  const size_t zero = chunk.find('\0');
  if (zero != std::string_view::npos) {
    chunk = chunk.substr(0, zero);
    ended_ = true;
  }
  recordNumber_ = tracker_.update(chunk);
  return chunk;
}

}  // namespace doraviz
