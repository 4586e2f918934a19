// The one reader of decimal numbers in the board's text, under both overflow rules: where a number
// starts and ends, its sign, and what a number past the 32-bit range becomes.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/text/decimal_number.h"

namespace doraviz {
namespace {

constexpr std::nullopt_t kNone = std::nullopt;
constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kMin = INT32_MIN;

struct NumberCase {
  const char* name;
  std::string text;
  std::optional<int32_t> wrapped;  // NumberOverflow::kWrap
  std::optional<int32_t> clamped;  // NumberOverflow::kClamp
  size_t end;                      // where the reading stops, either rule
};

class DecimalNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DecimalNumberTest, ReadsUnderBothRules) {
  const NumberCase& c = GetParam();
  size_t at = 0;
  EXPECT_EQ(ReadDecimal(c.text, at, NumberOverflow::kWrap), c.wrapped);
  EXPECT_EQ(at, c.end);
  at = 0;
  EXPECT_EQ(ReadDecimal(c.text, at, NumberOverflow::kClamp), c.clamped);
  EXPECT_EQ(at, c.end);
}

const NumberCase kCases[] = {
    // Where a number starts and ends.
    {"Empty", "", kNone, kNone, 0},
    {"OnlySpace", " \t", kNone, kNone, 2},
    {"Plain", "42", 42, 42, 2},
    {"LeadingZeros", "007", 7, 7, 3},
    {"Letter", "x1", kNone, kNone, 0},
    // Every white space byte of the C locale is skipped, CR and LF too; the first byte that is no
    // digit ends the number and stays.
    {"SpaceBeforeEndsAtComma", " \t\r\n\v\f42,7", 42, 42, 8},
    {"BlankEnds", "1 2", 1, 1, 1},
    // A byte that some locales count as a blank, Latin-1's no-break space (octal 240), is none.
    {"NoBreakSpaceIsNoSpace", "\2405", kNone, kNone, 0},
    // The sign: one, right before the digits.
    {"Plus", "+7", 7, 7, 2},
    {"Minus", "-7", -7, -7, 2},
    {"SpaceThenSign", "  -3x", -3, -3, 4},
    {"SignAlone", "-", kNone, kNone, 1},
    {"BlankAfterSign", "+ 5", kNone, kNone, 1},
    {"TwoSigns", "--5", kNone, kNone, 1},
    // The 32-bit bounds themselves are exact under both rules.
    {"Largest", "2147483647", kMax, kMax, 10},
    {"Smallest", "-2147483648", kMin, kMin, 11},
    // Past them: modulo 2^32, or held at the bound.
    {"OnePastLargest", "2147483648", kMin, kMax, 10},
    {"OnePastSmallest", "-2147483649", kMax, kMin, 11},
    {"TwoToThe32", "4294967296", 0, kMax, 10},
    {"FiveBillion", "5000000000", 705032704, kMax, 10},
    {"ManyDigits", "99999999999999999999999", -159383553, kMax, 23},
    {"ManyDigitsNegative", "-99999999999999999999,", -1661992959, kMin, 21},
};

INSTANTIATE_TEST_SUITE_P(Cases, DecimalNumberTest, ::testing::ValuesIn(kCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Fed a byte at a time, the reader says which bytes it took, and after the first it did not take
// nothing changes the number.
TEST(DecimalReader, EndsAtTheFirstByteItDoesNotTake) {
  DecimalReader reader(NumberOverflow::kClamp);
  for (char c : std::string(" -12")) EXPECT_TRUE(reader.feed(c));
  EXPECT_FALSE(reader.ended());
  EXPECT_EQ(reader.number(), -12);
  EXPECT_FALSE(reader.feed(','));
  EXPECT_TRUE(reader.ended());
  EXPECT_FALSE(reader.feed('3'));
  EXPECT_EQ(reader.number(), -12);
}

}  // namespace
}  // namespace doraviz
