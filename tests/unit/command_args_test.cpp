// How the commands of doraviz-cli read their words: options wherever they stand, "--" ends them,
// and any word that fits neither the command's options nor its count of other words is a usage
// error.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"

namespace doraviz::cli {
namespace {

struct SplitCase {
  const char* name;
  CommandArgs args;
  size_t positional;
  // What the split holds; nothing for a usage error.
  std::optional<std::vector<std::string>> words;
  std::map<std::string, std::string> options = {};
};
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitCommandArgsTest : public ::testing::TestWithParam<SplitCase> {};

// The options of firmware, which has both kinds.
TEST_P(SplitCommandArgsTest, SplitsAsTheUsageReads) {
  const SplitCase& c = GetParam();

  const std::optional<SplitArgs> split =
      SplitCommandArgs(c.args, c.positional, {{"--yes"}, {"--trace", true}});

  ASSERT_EQ(split.has_value(), c.words.has_value());
  if (!split) return;
  EXPECT_EQ(split->positional, *c.words);
  EXPECT_EQ(split->options, c.options);
  for (const auto& [option, value] : c.options) {
    EXPECT_TRUE(split->has(option)) << option;
    EXPECT_EQ(split->value(option), value) << option;
  }
}

using Words = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandArgsTest,
    ::testing::Values(
        SplitCase{"NoOption", {"ttyS0", "new.eeprom"}, 2, Words{"ttyS0", "new.eeprom"}},
        SplitCase{"OptionsWhereverTheyStand",
                  {"--yes", "ttyS0", "--trace", "t.trace", "new.eeprom"},
                  2,
                  Words{"ttyS0", "new.eeprom"},
                  {{"--yes", ""}, {"--trace", "t.trace"}}},
        SplitCase{
            "TheEndOfTheOptions", {"ttyS0", "--", "--yes", "-x"}, 3, Words{"ttyS0", "--yes", "-x"}},
        SplitCase{"OptionsBeforeTheEndStillCount",
                  {"--yes", "--", "--trace"},
                  1,
                  Words{"--trace"},
                  {{"--yes", ""}}},
        SplitCase{"ASecondEndIsAWord", {"--", "--"}, 1, Words{"--"}},
        SplitCase{"ALoneDashIsAWord", {"-", "--yes"}, 1, Words{"-"}, {{"--yes", ""}}},
        SplitCase{"AValueIsTakenWhateverItIs",
                  {"ttyS0", "--trace", "--yes"},
                  1,
                  Words{"ttyS0"},
                  {{"--trace", "--yes"}}},
        SplitCase{"TheLastValueCounts",
                  {"--trace", "first", "ttyS0", "--trace", "second"},
                  1,
                  Words{"ttyS0"},
                  {{"--trace", "second"}}},
        SplitCase{"AnUnknownOptionAfterTheWords", {"ttyS0", "--bogus"}, 1, std::nullopt},
        SplitCase{"AnUnknownOptionAmongTheWords", {"ttyS0", "-y", "new.eeprom"}, 2, std::nullopt},
        SplitCase{"AValueJoinedToItsOption", {"--trace=t.trace", "ttyS0"}, 1, std::nullopt},
        SplitCase{"AMissingValue", {"ttyS0", "--trace"}, 1, std::nullopt},
        SplitCase{"TooFewWords", {"ttyS0", "--yes"}, 2, std::nullopt},
        SplitCase{"TooManyWords", {"ttyS0", "a", "b"}, 2, std::nullopt},
        SplitCase{"AnOptionsValueIsNoWord", {"--trace", "ttyS0"}, 1, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// The line before the usage names what was wrong, in the words of the command's usage line.
struct FaultCase {
  const char* name;
  const char* usage;
  CommandArgs args;
  size_t positional;
  std::string text;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class UsageFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(UsageFaultTest, NamesTheFault) {
  const FaultCase& c = GetParam();
  UsageFault fault;
  ASSERT_FALSE(SplitCommandArgs(c.args, c.positional, {{"--yes"}, {"--trace", true}}, &fault));
  EXPECT_EQ(UsageFaultText(c.usage, fault), c.text);
}

const char kRetrieveUsage[] = "retrieve PORT FILE           upload the records into FILE";
const char kFirmwareUsage[] = "firmware PORT IMAGE [--trace FILE] [--yes]  send a firmware image";

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageFaultTest,
    ::testing::Values(
        FaultCase{"MissingLastWord", kRetrieveUsage, {"ttyS0"}, 2, "retrieve: missing FILE"},
        FaultCase{"MissingEveryWord", kRetrieveUsage, {}, 2, "retrieve: missing PORT"},
        // The bracketed options are no words: the image is the second word, not the trace's FILE.
        FaultCase{"MissingWordAfterOptions",
                  kFirmwareUsage,
                  {"--trace", "t", "ttyS0"},
                  2,
                  "firmware: missing IMAGE"},
        FaultCase{"UnknownOption",
                  kRetrieveUsage,
                  {"ttyS0", "--verbose", "f.csv"},
                  2,
                  "retrieve: unknown option '--verbose'"},
        FaultCase{"MissingValue",
                  kFirmwareUsage,
                  {"ttyS0", "i", "--trace"},
                  2,
                  "firmware: option '--trace' needs a value"},
        FaultCase{"ExtraWord",
                  kRetrieveUsage,
                  {"ttyS0", "f.csv", "more"},
                  2,
                  "retrieve: unexpected argument 'more'"},
        // The first fault in the order of the words is the one named.
        FaultCase{"FirstFaultCounts",
                  kRetrieveUsage,
                  {"a", "b", "c", "--bogus"},
                  2,
                  "retrieve: unexpected argument 'c'"}),
    [](const auto& test) { return std::string(test.param.name); });

// A split given no fault of its own keeps it for the command line, once.
TEST(TakeUsageFault, KeepsTheLastFaultOnce) {
  TakeUsageFault();
  EXPECT_TRUE(SplitCommandArgs({"a"}, 1));
  EXPECT_EQ(TakeUsageFault(), std::nullopt);
  EXPECT_FALSE(PositionalArgs({"a", "--x"}, 1));
  EXPECT_EQ(TakeUsageFault(), (UsageFault{UsageFault::Kind::UnknownOption, "--x", 0}));
  EXPECT_EQ(TakeUsageFault(), std::nullopt);
  EXPECT_EQ(NoteUsageFault("--only needs a pattern"), kUsage);
  EXPECT_EQ(UsageFaultText("retrieve-all DIR", *TakeUsageFault()),
            "retrieve-all: --only needs a pattern");
}

}  // namespace
}  // namespace doraviz::cli
