#include "core/retrieval/record_text_tail.h"

#include <new>
#include <stdexcept>

#include "core/text/char_classes.h"

namespace doraviz {

namespace {

// True when an optional sign and at least one digit stand at `at`, and a byte other than a digit
// follows them: a number that more text cannot change.
bool CompleteNumberAt(std::string_view text, size_t at) {
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const size_t digits = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at > digits && at < text.size();
}

}  // namespace

std::optional<std::string_view> RecordTextTail::append(std::string_view chunk) {
  if (ended_) return std::string_view();
  const size_t zero = chunk.find('\0');
  if (zero != std::string_view::npos) {
    chunk = chunk.substr(0, zero);
    ended_ = true;
  }
  try {
    if (held_.size() >= trimAt_) trim();
    held_.append(chunk);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  const std::string_view added = std::string_view(held_).substr(held_.size() - chunk.size());
  recordNumber_ = tracker_.update(added);
  return added;
}

void RecordTextTail::trim() {
  // One walk from the end: `word` is where the first byte other than white space after the
  // current position stands, and each such place is judged once.
  size_t word = held_.size();
  size_t judged = std::string::npos;
  bool complete = false;
  size_t cut = std::string::npos;
  for (size_t i = held_.size(); i-- > 0;) {
    if (held_[i] != '\r') {
      if (!IsSpace(held_[i])) word = i;
      continue;
    }
    if (held_.size() - i - 1 < RecordNumberTracker::kCompleteAfter || word == held_.size())
      continue;
    if (word != judged) {
      judged = word;
      complete = CompleteNumberAt(held_, word);
    }
    if (complete) {
      cut = i;
      break;
    }
  }
  if (cut != std::string::npos && cut > 0) held_.erase(0, cut);
  // Text with no such CR is kept whole; the next try waits until it has doubled, so the walks
  // cost no more than the text itself.
  trimAt_ = std::max(trimAbove_, 2 * held_.size());
}

}  // namespace doraviz
