#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace doraviz {

// The board speaks single-byte text. Inside the program text is UTF-8; each byte of the board's
// text is the character of the same code (Latin-1), so every byte value survives the round trip.
std::string Latin1ToUtf8(std::string_view bytes);

// The single bytes of a UTF-8 text whose characters are all at most U+00FF; nothing when a
// character is above U+00FF or the text is not valid UTF-8.
std::optional<std::string> Utf8ToLatin1(std::string_view text);

// Number of characters in a UTF-8 text (invalid bytes count one each).
size_t Utf8Length(std::string_view text);

// The first `chars` characters of a UTF-8 text, counted as Utf8Length counts them: the text is cut
// only before a byte that starts a character, never inside one.
std::string Utf8Prefix(std::string_view text, size_t chars);

}  // namespace doraviz
