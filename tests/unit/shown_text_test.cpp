// A board's bytes as the operator is shown them: no control character reaches a terminal or a
// window as it came, every other byte is shown as the character of its code.
#include <gtest/gtest.h>

#include <string>

#include "core/text/shown_text.h"

namespace doraviz {
namespace {

TEST(ShownBoardText, WritesOutEveryControlCharacterAndNothingElse) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"1Q", "1Q"},
      {"1Q\x1b[2J", "1Q\\x1b[2J"},                               // clears the screen
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},                // sets the window's title
      {"1Q\r\nTrying x...Found!", "1Q\\r\\nTrying x...Found!"},  // a line of its own
      {"a\tb", "a\\tb"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      {"\x80\x9b\x9f", "\\x80\\x9b\\x9f"},     // C1 controls: 0x9B is CSI
      {"\xa0\xe9\xff", "\u00a0\u00e9\u00ff"},  // Latin-1 letters stay letters
      {"C:\\x1b", "C:\\x1b"},                  // a backslash the board sent stays as it is
  };
  for (const Case& c : cases) EXPECT_EQ(ShownBoardText(c.bytes), c.shown) << c.shown;

  // No byte value reaches the text as a control character.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string shown = ShownBoardText(std::string(1, static_cast<char>(byte)));
    for (size_t at = 0; at < shown.size(); ++at) {
      const auto c = static_cast<unsigned char>(shown[at]);
      EXPECT_FALSE(c < 0x20 || c == 0x7F) << byte;
      // U+0080..U+009F would be C2 80..C2 9F.
      if (c == 0xC2 && at + 1 < shown.size()) {
        EXPECT_GE(static_cast<unsigned char>(shown[at + 1]), 0xA0) << byte;
      }
    }
  }
}

}  // namespace
}  // namespace doraviz
