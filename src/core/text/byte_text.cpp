/*
 * Converts between Latin-1 and UTF-8, and counts and cuts UTF-8 text by character. Counting and
 * cutting share one test: a byte whose top two bits are not 10 starts a character.
 */
#include "core/text/byte_text.h"

#include <cstdint>

namespace doraviz {

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      // The top two bits go into the lead byte and the low six into the trail byte: 0xE9 becomes
      // 0xC3 0xA9.
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

std::optional<std::string> Utf8ToLatin1(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      bytes.push_back(static_cast<char>(lead));
      continue;
    }
    // Only two-byte sequences for U+0080..U+00FF fit in a single byte.
    if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= text.size()) return std::nullopt;
    auto trail = static_cast<uint8_t>(text[i + 1]);
    if ((trail & 0xC0) != 0x80) return std::nullopt;
    // The reverse step: 0xC3 0xA9 gives 0xC0 | 0x29, which is 0xE9.
    bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (trail & 0x3F)));
    ++i;
  }
  return bytes;
}

size_t Utf8Length(std::string_view text) {
  size_t count = 0;
  for (char c : text)
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::string Utf8Prefix(std::string_view text, size_t chars) {
  size_t seen = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const bool startsCharacter = (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80;
    // seen advances only on starting bytes, so the cut falls where one character too many would
    // begin; with chars at 0 that is the first such byte.
    if (startsCharacter && seen++ == chars) return std::string(text.substr(0, at));
  }
  return std::string(text);
}

}  // namespace doraviz
