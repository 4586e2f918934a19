#include "core/text/windows_1252.h"

#include <array>
#include <cstdint>

#include "core/text/byte_text.h"

namespace doraviz {

namespace {

// The characters of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

char32_t CharacterOf(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

std::optional<uint8_t> ByteOf(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
    return static_cast<uint8_t>(character);
  for (size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == character) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(text, CharacterOf(static_cast<uint8_t>(c)));
  return text;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view text, std::string* unheld) {
  std::string bytes;
  bytes.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = at;
    const std::optional<char32_t> character = NextUtf8Character(text, at);
    const std::optional<uint8_t> byte = character ? ByteOf(*character) : std::nullopt;
    if (!byte) {
      if (unheld) *unheld = std::string(text.substr(start, character ? at - start : 1));
      return std::nullopt;
    }
    bytes.push_back(static_cast<char>(*byte));
  }
  return bytes;
}

}  // namespace doraviz
