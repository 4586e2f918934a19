#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace doraviz {

// Inside the program text is UTF-8. The board's own text (its type name, the bytes of the link
// log) is shown byte for byte: each byte as the character of the same code (Latin-1), so every
// byte value shows. The species names it is sent are Windows-1252 (core/text/windows_1252.h).
std::string Latin1ToUtf8(std::string_view bytes);

// Appends the UTF-8 bytes of one character (at most U+10FFFF, no surrogate).
void AppendUtf8(std::string& text, char32_t character);

// The character whose UTF-8 bytes start at `at`, moving `at` past them; nothing (and `at` kept)
// when the bytes there are not one well-formed character: a stray or missing continuation byte,
// an overlong form, a surrogate or a code above U+10FFFF.
std::optional<char32_t> NextUtf8Character(std::string_view text, size_t& at);

// True when every byte of `bytes` belongs to a well-formed UTF-8 character.
bool IsValidUtf8(std::string_view bytes);

// True for a byte that continues a UTF-8 character (10xxxxxx), one a text is never cut before.
constexpr bool IsUtf8Continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Number of characters in a UTF-8 text (invalid bytes count one each).
size_t Utf8Length(std::string_view text);

// The first `chars` characters of a UTF-8 text, counted as Utf8Length counts them: the text is cut
// only before a byte that starts a character, never inside one.
std::string Utf8Prefix(std::string_view text, size_t chars);

}  // namespace doraviz
