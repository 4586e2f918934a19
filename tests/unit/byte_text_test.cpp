// UTF-8 text cut to a number of characters, as the species download shortens names and the live
// table fits its lines to the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/text/byte_text.h"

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

}  // namespace
}  // namespace doraviz
