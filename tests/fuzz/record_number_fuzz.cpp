// The record numbers of the upload's progress: the tracker, fed the text chunk by chunk, takes
// after every chunk what a search of the whole text takes. The run's per-input time limit catches
// a tracker whose cost grows faster than the text.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/retrieval/record_number.h"
#include "fuzz_input.h"

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// "%d" as the C library reads it, held at the 32-bit bounds, written apart from the core's.
std::optional<int32_t> ScanLikeFormattedInput(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  int sign = 1;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) sign = text[at++] == '-' ? -1 : 1;
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 40);
  value *= sign;
  value = std::max<int64_t>(value, std::numeric_limits<int32_t>::min());
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// The rule read plainly on the whole text: the number after the last CR once five bytes follow
// it, else the nearest earlier CR that gives a number. A CR reads from the first byte after it
// that is not white space; walking back, the CRs of one run of white space land on the same byte,
// which is then read once, so this reference stays linear per call.
std::optional<int32_t> WholeTextRecordNumber(std::string_view text) {
  const size_t last = text.rfind('\r');
  if (last == std::string_view::npos) return std::nullopt;
  if (text.size() - last - 1 >= 5) return ScanLikeFormattedInput(text.substr(last + 1));
  size_t landing = text.size();  // first byte after the current position that is not white space
  for (size_t i = text.size(); i-- > last + 1;)
    if (!IsSpace(text[i])) landing = i;
  size_t readLanding = std::string_view::npos;
  std::optional<int32_t> read;
  for (size_t i = last; i-- > 0;) {
    if (text[i] == '\r') {
      if (landing != readLanding) {
        readLanding = landing;
        read = ScanLikeFormattedInput(text.substr(landing));
      }
      if (read) return read;
    }
    if (!IsSpace(text[i])) landing = i;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace doraviz;
  // The first byte spreads the chunk sizes: chunks of 1 to 64 bytes, chosen from the input.
  fuzz::FuzzInput input(data, size);
  const uint8_t spread = static_cast<uint8_t>(input.byte() % 64 + 1);
  const std::string stream = input.rest();
  RecordNumberTracker tracker;
  std::string text;
  for (size_t at = 0; at < stream.size();) {
    const size_t chunk = static_cast<uint8_t>(stream[at]) % spread + 1;
    const size_t before = text.size();
    text.append(stream, at, chunk);
    at += chunk;
    if (tracker.update(std::string_view(text).substr(before)) != WholeTextRecordNumber(text))
      std::abort();
    if (ScanRecordNumber(text) != ScanLikeFormattedInput(text)) std::abort();
  }

  // The same text over and over, 64 KB of it in the upload's chunks of 255 bytes, through the
  // tracker alone: a cost that grows faster than the text runs into the time limit per input.
  if (stream.empty()) return 0;
  constexpr size_t kLongText = 64 * 1024;
  std::string tiled;
  tiled.reserve(kLongText);
  while (tiled.size() < kLongText) tiled.append(stream, 0, kLongText - tiled.size());
  RecordNumberTracker longTracker;
  for (size_t at = 0; at < tiled.size(); at += 255)
    longTracker.update(std::string_view(tiled).substr(at, 255));
  return 0;
}
