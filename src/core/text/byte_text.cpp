#include "core/text/byte_text.h"

#include <cstdint>

namespace doraviz {

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(text, static_cast<uint8_t>(c));
  return text;
}

void AppendUtf8(std::string& text, char32_t character) {
  if (character < 0x80) {
    text.push_back(static_cast<char>(character));
  } else if (character < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (character >> 6)));
    text.push_back(static_cast<char>(0x80 | (character & 0x3F)));
  } else if (character < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | (character >> 12)));
    text.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (character & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | (character >> 18)));
    text.push_back(static_cast<char>(0x80 | ((character >> 12) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (character & 0x3F)));
  }
}

std::optional<char32_t> NextUtf8Character(std::string_view text, size_t& at) {
  if (at >= text.size()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(text[at]);
  size_t length = 0;
  char32_t character = 0;
  char32_t lowest = 0;  // below it the form is overlong
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, character = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, character = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, character = lead & 0x07, lowest = 0x10000;
  } else {
    return std::nullopt;  // a continuation byte or 0xF8 to 0xFF
  }
  if (text.size() - at < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if (!IsUtf8Continuation(text[at + i])) return std::nullopt;
    character = (character << 6) | (static_cast<uint8_t>(text[at + i]) & 0x3F);
  }
  if (character < lowest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
    return std::nullopt;
  at += length;
  return character;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size())
    if (!NextUtf8Character(bytes, at)) return false;
  return true;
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
