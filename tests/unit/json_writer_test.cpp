// The JSON documents of the command line: every string a valid JSON string whatever bytes it
// came from, and the document as a whole one a strict reader takes back unchanged.
#include <gtest/gtest.h>

#include <string>

#include "core/receipt/json_writer.h"
#include "support/json_value.h"

namespace doraviz {
namespace {

using test::ParseJson;

struct QuoteCase {
  const char* name;
  std::string text;
  std::string quoted;
};
void PrintTo(const QuoteCase& c, std::ostream* os) {
  *os << c.name;
}

class JsonQuotedTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(JsonQuotedTest, EscapesWhatJsonAsks) {
  const QuoteCase& c = GetParam();
  EXPECT_EQ(JsonQuoted(c.text), c.quoted);
  // Whatever went in, a strict reader takes the string.
  EXPECT_NO_THROW(ParseJson(c.quoted));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonQuotedTest,
    ::testing::Values(
        QuoteCase{"Plain", "ttyUSB0", "\"ttyUSB0\""},
        QuoteCase{"QuoteAndBackslash", "C:\\d \"x\"", "\"C:\\\\d \\\"x\\\"\""},
        QuoteCase{"ShortEscapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        QuoteCase{"OtherControls", std::string("\x00\x1b\x1f", 3), "\"\\u0000\\u001b\\u001f\""},
        // DEL and the slash need no escape.
        QuoteCase{"DeleteAndSlash", "\x7f/", "\"\x7f/\""},
        QuoteCase{"Utf8StaysAsItIs", "Pf\xC3\xA4nder \xE2\x82\xAC \xF0\x9F\x90\xA6",
                  "\"Pf\xC3\xA4nder \xE2\x82\xAC \xF0\x9F\x90\xA6\""},
        QuoteCase{"StrayByte",
                  "a\xFF"
                  "b",
                  "\"a\xEF\xBF\xBD"
                  "b\""},
        QuoteCase{"CutSequence", "a\xE2\x82", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
        QuoteCase{"Overlong", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        QuoteCase{"Surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        QuoteCase{"AboveTheLastCharacter", "\xF4\x90\x80\x80",
                  "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(JsonWriter, WritesADocumentAStrictReaderTakesBack) {
  JsonWriter json;
  json.beginObject()
      .member("port", "/dev/ttyUSB0")
      .member("version", int32_t{104})
      .member("checksum_ok", true)
      .key("usb")
      .null()
      .key("empty")
      .beginArray()
      .endArray()
      .key("none")
      .beginObject()
      .endObject()
      .key("boards")
      .beginArray()
      .beginObject()
      .member("records", int64_t{-1})
      .endObject()
      .string("x")
      .number(0)
      .endArray()
      .endObject();
  const std::string text = json.text();
  ASSERT_EQ(text.back(), '\n');
  const test::JsonValue doc = ParseJson(text);
  EXPECT_EQ(doc["port"].str(), "/dev/ttyUSB0");
  EXPECT_EQ(doc["version"].num(), 104);
  EXPECT_TRUE(doc["checksum_ok"].boolean());
  EXPECT_TRUE(doc["usb"].isNull());
  EXPECT_TRUE(doc["empty"].array().empty());
  EXPECT_TRUE(doc["none"].object().empty());
  ASSERT_EQ(doc["boards"].array().size(), 3u);
  EXPECT_EQ(doc["boards"][0]["records"].num(), -1);
  EXPECT_EQ(doc["boards"][1].str(), "x");
  EXPECT_EQ(doc["boards"][2].num(), 0);
}

// The board's bytes are its code page's characters, so a program reads the name the board shows.
TEST(JsonWriter, ReadsTheBoardsBytesAsWindows1252) {
  JsonWriter json;
  json.beginObject().key("type").boardText("\x80\x81\x9F\xA9\xFF\x1b").endObject();
  EXPECT_EQ(ParseJson(json.text())["type"].str(),
            "\xE2\x82\xAC\xC2\x81\xC5\xB8\xC2\xA9\xC3\xBF\x1b");
}

}  // namespace
}  // namespace doraviz
