// The words Windows gives for an error as a message shows them: the system's sentence without the
// line break it ends in, and the error's number where the system has no words for it.
#include <gtest/gtest.h>

#include <string>

#include "core/platform/system_error_words.h"

namespace doraviz {
namespace {

TEST(WindowsErrorWords, TheSentenceWithoutItsLineEndOrElseTheNumber) {
  struct Case {
    std::string given;
    unsigned long code;
    std::string words;
  };
  const Case cases[] = {
      {"Access is denied.\r\n", 5, "Access is denied."},
      {"The file exists. \r\n", 80, "The file exists."},  // blanks before the line end too
      {"Access is denied.", 5, "Access is denied."},      // nothing to take away
      {"Acc\xc3\xa8s refus\xc3\xa9.\r\n", 5, "Acc\xc3\xa8s refus\xc3\xa9."},
      {"First line.\r\nSecond line.\r\n", 1, "First line.\r\nSecond line."},  // inside, kept
      {" leading blank\r\n", 2, " leading blank"},
      {"tab\t\r\n", 2, "tab\t"},                       // only CR, LF and blanks go
      {"", 1359, "Windows error 1359"},                // no words for it at all
      {"\r\n \r\n", 87, "Windows error 87"},           // only a line end
      {"", 4294967295ul, "Windows error 4294967295"},  // the largest code, unsigned
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsErrorWords(c.given, c.code), c.words) << c.given;
}

}  // namespace
}  // namespace doraviz
