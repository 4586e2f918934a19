// UTF-8 text cut to a number of characters, as the species download shortens names and the live
// table fits its lines to the terminal; UTF-8 told from other bytes; Windows-1252 both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/text/byte_text.h"
#include "core/text/windows_1252.h"

namespace doraviz {
namespace {

TEST(Utf8Prefix, CutsOnlyBeforeAByteThatStartsACharacter) {
  struct Case {
    std::string text;
    size_t chars;
    std::string prefix;
  };
  const Case cases[] = {
      {"", 3, ""},
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 9, "abc"},
      {"a\xC3\xA9z", 2, "a\xC3\xA9"},                   // é: two bytes
      {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"},  // €: three bytes
      {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},     // U+1F600: four bytes
      {"\xC3", 1, "\xC3"},                              // a lead byte the text ends in
      {"a\x80\x80z", 1, "a\x80\x80"},  // stray continuation bytes stay with their lead
      {"\xFF\xFEz", 2, "\xFF\xFE"},    // invalid lead bytes count one each
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text) + " to " + std::to_string(c.chars));
    EXPECT_EQ(Utf8Prefix(c.text, c.chars), c.prefix);
    EXPECT_EQ(Utf8Length(Utf8Prefix(c.text, c.chars)), std::min(c.chars, Utf8Length(c.text)));
  }
}

TEST(IsValidUtf8, TakesOnlyWellFormedCharacters) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"Gr\xC3\xBCnfink", true},        // U+00FC
      {"\xE2\x82\xAC", true},           // U+20AC
      {"\xF0\x9F\x98\x80", true},       // U+1F600
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF, the last
      {"Gr\xFCnfink", false},           // a Latin-1 byte
      {"\xC3", false},                  // cut short
      {"\xE2\x82", false},              // cut short
      {"\x80", false},                  // a stray continuation
      {"\xC0\xAF", false},              // overlong "/"
      {"\xE0\x80\xAF", false},          // overlong
      {"\xED\xA0\x80", false},          // a surrogate
      {"\xF4\x90\x80\x80", false},      // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},  // five bytes
      {"\xC3\xBC\xFF", false},          // good, then a byte that never starts one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
  }
}

// Every byte is a character of Windows-1252 and comes back as the same byte.
TEST(Windows1252, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::string text = Windows1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_EQ(Utf8Length(text), 256u);
  EXPECT_EQ(Utf8ToWindows1252(text), all);
}

TEST(Windows1252, CharactersAndTheirBytes) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
    std::string unheld;
  };
  const Case cases[] = {
      {"Gr\u00fcnfink", "Gr\xFCnfink", ""},
      {"\u20ac \u0153 \u0152 \u0160 \u0178 \u2122 \u201e", "\x80 \x9C \x8C \x8A \x9F \x99 \x84",
       ""},
      {"\u00a0\u00ff", "\xA0\xFF", ""},
      {"\u0081\u009d", "\x81\x9D", ""},      // unassigned bytes: their controls
      {"ab\u0080", std::nullopt, "\u0080"},  // Latin-1's control at the euro's byte
      {"\u0141ab\u0119d\u017a", std::nullopt, "\u0141"},
      {"x\u03a9y\u20ac", std::nullopt, "\u03a9"},
      {"\U0001F600", std::nullopt, "\U0001F600"},
      {"ok\xFF", std::nullopt, "\xFF"},  // not UTF-8: the byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    std::string unheld;
    EXPECT_EQ(Utf8ToWindows1252(c.text, &unheld), c.bytes);
    EXPECT_EQ(unheld, c.unheld);
    if (c.bytes) {
      EXPECT_EQ(Windows1252ToUtf8(*c.bytes), c.text);
    }
  }
}

}  // namespace
}  // namespace doraviz
