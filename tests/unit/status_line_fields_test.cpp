// Reading the main window's status line back in the Manage Board dialog: the five fields, the
// numbers a partial line leaves, and the three texts the dialog shows.
#include <gtest/gtest.h>

#include <string>

#include "core/status/status_line_fields.h"

namespace doraviz {
namespace {

struct LineCase {
  const char* name;
  std::string line;
  int result;
  std::string typeText;  // empty when the line is not understood
  std::string firmwareText;
  std::string recordsText;
};
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(StatusLineTest, GivesTheDialogTexts) {
  const LineCase& c = GetParam();
  StatusLineFields fields;
  EXPECT_EQ(ParseStatusLine(c.line, fields), c.result);
  EXPECT_EQ(c.result ? FormatTypeText(fields.typeName) : "", c.typeText);
  EXPECT_EQ(FormatFirmwareText(fields.firmwareMajor, fields.firmwareMinor), c.firmwareText);
  EXPECT_EQ(FormatRecordsText(fields.recordCount, fields.recordCapacity), c.recordsText);
}

const std::string k31(31, 'Q');
const std::string k32(32, 'Q');
std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLineTest,
    ::testing::Values(
        // The two forms the status query writes.
        LineCase{"Written", "1Q:  ver 1.4   12/4000 records", 1, "Type: 1Q", "Firmware Rev: 1.4",
                 "Records: 12/4000"},
        LineCase{"Fallback", "????:  ver 0.0   0/0 records", 1, "Type: ????", "Firmware Rev: 0.0",
                 "Records: 0/0"},
        LineCase{"MinorAsWritten", "1Q:  ver 1.12   0/70000 records", 1, "Type: 1Q",
                 "Firmware Rev: 1.12", "Records: 0/70000"},
        // The type name: 31 characters fit, 32 fail; characters, not bytes.
        LineCase{"Name31", k31 + ":  ver 1.4   1/2 records", 1, "Type: " + k31, "Firmware Rev: 1.4",
                 "Records: 1/2"},
        LineCase{"Name32", k32 + ":  ver 1.4   1/2 records", 0, "", "Firmware Rev: 0.0",
                 "Records: 0/0"},
        LineCase{"Name31Latin1", Repeat("\u00e9", 31) + ":  ver 1.4   1/2 records", 1,
                 "Type: " + Repeat("\u00e9", 31), "Firmware Rev: 1.4", "Records: 1/2"},
        LineCase{"Name32Latin1", Repeat("\u00e9", 32) + ":  ver 1.4   1/2 records", 0, "",
                 "Firmware Rev: 0.0", "Records: 0/0"},
        LineCase{"LeadingBlankKept", " 1Q:  ver 1.4   12/4000 records", 1, "Type:  1Q",
                 "Firmware Rev: 1.4", "Records: 12/4000"},
        LineCase{"ColonInName", "1Q:X:  ver 1.4   12/4000 records", 0, "", "Firmware Rev: 0.0",
                 "Records: 0/0"},
        LineCase{"EmptyName", ":  ver 1.4   12/4000 records", 0, "", "Firmware Rev: 0.0",
                 "Records: 0/0"},
        LineCase{"Empty", "", 0, "", "Firmware Rev: 0.0", "Records: 0/0"},
        // Blanks of the pattern match any white space, also none; numbers may carry a sign.
        LineCase{"NoBlanks", "1Q:ver1.4 12/4000", 1, "Type: 1Q", "Firmware Rev: 1.4",
                 "Records: 12/4000"},
        LineCase{"OtherWhiteSpace", "1Q:\t\r\nver\t1.\n4\v12/\f4000", 1, "Type: 1Q",
                 "Firmware Rev: 1.4", "Records: 12/4000"},
        LineCase{"PlusSigns", "1Q:  ver +1.+4   +12/+4000 records", 1, "Type: 1Q",
                 "Firmware Rev: 1.4", "Records: 12/4000"},
        LineCase{"NegativeWraps", "1Q:  ver -1.-5   -3/4000 records", 1, "Type: 1Q",
                 "Firmware Rev: 4294967295.4294967291", "Records: 4294967293/4000"},
        LineCase{"LargeWraps", "1Q:  ver 1.4   5000000000/4000 records", 1, "Type: 1Q",
                 "Firmware Rev: 1.4", "Records: 705032704/4000"},
        // A line that stops part way keeps the numbers read before the stop.
        LineCase{"StopsAfterCount", "1Q:  ver 1.4   12 of 4000", 0, "", "Firmware Rev: 1.4",
                 "Records: 12/0"},
        LineCase{"StopsAfterMajor", "1Q:  ver 1 .4   12/4000 records", 0, "", "Firmware Rev: 1.0",
                 "Records: 0/0"},
        LineCase{"NoVer", "1Q:  version 1.4   12/4000 records", 0, "", "Firmware Rev: 0.0",
                 "Records: 0/0"},
        LineCase{"SignWithoutDigits", "1Q:  ver 1.4   -/4000 records", 0, "", "Firmware Rev: 1.4",
                 "Records: 0/0"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(StatusLine, FailedParseLeavesEarlierNumbersAlone) {
  // Numbers are only ever written when they convert: what the caller held stays otherwise.
  StatusLineFields fields{"", 7, 8, 9, 10};
  EXPECT_EQ(ParseStatusLine("1Q:  ver 3.", fields), 0);
  EXPECT_EQ(fields.firmwareMajor, 3u);
  EXPECT_EQ(fields.firmwareMinor, 8u);
  EXPECT_EQ(fields.recordCapacity, 10u);
  EXPECT_EQ(fields.typeName, "");
}

}  // namespace
}  // namespace doraviz
