#pragma once

#include <string>
#include <string_view>

namespace doraviz {

// A board's bytes as the operator is shown them, on a terminal or in a window: UTF-8 text with
// each byte the character of the same code (as Latin1ToUtf8 gives it), except the control
// characters, which are written out so that none of them acts on the terminal or breaks a line:
// tab, LF and CR as "\t", "\n" and "\r", every other one (0x00 to 0x1F, 0x7F and 0x80 to 0x9F)
// as "\x" and two hex digits ("\x1b" for ESC). Every other character, the backslash included,
// stays as it is, so a text without control characters is shown as the board sent it.
std::string ShownBoardText(std::string_view bytes);

}  // namespace doraviz
