#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace doraviz {

// Windows-1252, the single-byte text the board's species names are in, on every platform: the
// board gets the same bytes whichever system sends them. Every byte value is a character: the
// five bytes the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) are the control
// characters of the same code, as Windows reads them, so any byte survives the round trip.

// The UTF-8 text of Windows-1252 bytes.
std::string Windows1252ToUtf8(std::string_view bytes);

// The Windows-1252 bytes of a UTF-8 text, or nothing when a character has no byte there (or the
// text is not valid UTF-8); then `unheld` (if given) gets the first such character (its UTF-8
// bytes, or the one byte that starts no character).
std::optional<std::string> Utf8ToWindows1252(std::string_view text, std::string* unheld = nullptr);

}  // namespace doraviz
