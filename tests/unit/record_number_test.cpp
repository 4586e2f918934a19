// The record numbers read from the growing record text for the progress bar.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/retrieval/record_number.h"

namespace doraviz {
namespace {

using Numbers = std::vector<std::optional<int32_t>>;

struct ChunkCase {
  const char* name;
  std::vector<std::string> chunks;  // stored one after the other
  Numbers taken;                    // what each update takes
};

class RecordNumberTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(RecordNumberTest, TakesTheNumbers) {
  RecordNumberTracker tracker;
  Numbers taken;
  for (const std::string& chunk : GetParam().chunks) taken.push_back(tracker.update(chunk));
  EXPECT_EQ(taken, GetParam().taken);
}

constexpr std::nullopt_t kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordNumberTest,
    ::testing::Values(
        ChunkCase{"NoCrYet", {"0,2026-06-01"}, {kNone}},
        ChunkCase{"FiveBytesAfterTheLastCr", {"0,a\r\n17,ab"}, {17}},
        // Fewer than five bytes: the number may go on, so the CR before it gives the number.
        ChunkCase{"PartialNumberWaits", {"0,a\r\n11,b\r\n12", ",c\r\n13,dd"}, {11, 13}},
        ChunkCase{"OnlyCrOfTheFirstRecord", {"0,a\r\n1"}, {kNone}},
        ChunkCase{"DigitsRunOn", {"0,a\r\n123", "45", "6,x"}, {kNone, 12345, 123456}},
        ChunkCase{"LineEndAndBlanksSkipped", {"x\r\n \t\r\n  -42,a"}, {-42}},
        ChunkCase{"NoNumberAfterTheLastCr", {"0,a\r\n5,b\r\nabcdef"}, {kNone}},
        // Each chunk whose last CR is still open takes the number behind it again.
        ChunkCase{"RetakenWhileTheLastCrIsOpen", {"0\r\n7,a\r\n", "8", ",b\r"}, {7, 7, 8}},
        ChunkCase{"HugeNumberHeld", {"0\r\n99999999999,a"}, {2147483647}},
        ChunkCase{"HugeNegativeNumberHeld", {"0\r\n-99999999999,a"}, {-2147483647 - 1}},
        // Every CR of a run of blank lines reads the number after the run, complete or not.
        ChunkCase{"BlankLinesBeforeANumber",
                  {"0,a\r\n4,b", "\r\n\r\n\r\n", "\r\n1", "2", ",c\r\n"},
                  {kNone, 4, 1, 12, 12}},
        ChunkCase{"BlankLinesAfterTheLastNumber", {"0,a\r\n7,b\r\n", "\r\n\r\n \t\r\n"}, {7, 7}},
        ChunkCase{"SignThenBlankGivesNone", {"0\r\n5,a\r\n-", " 6\r\n"}, {5, 5}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The plain reading of the rule, looking at the whole text each time.
std::optional<int32_t> WholeTextRecordNumber(const std::string& text) {
  size_t last = text.rfind('\r');
  if (last == std::string::npos) return std::nullopt;
  if (text.size() - last - 1 >= 5) return ScanRecordNumber(std::string_view(text).substr(last + 1));
  for (size_t i = last; i-- > 0;)
    if (text[i] == '\r')
      if (auto number = ScanRecordNumber(std::string_view(text).substr(i + 1))) return number;
  return std::nullopt;
}

// The tracker looks at each byte once, yet must take the same numbers as the whole-text search on
// any text and any chunking: line noise, and long runs of blank lines and white space (the CRs of
// one run all read the number after it) between numbers that may run over a chunk's end.
TEST(RecordNumberTracker, AgreesWithTheWholeTextSearch) {
  const std::string alphabet = "\r\r\n \t0123456789,,-+ab";
  const std::vector<std::string> runs = {"\r\n", "\r", " ", "\t", "\n", " \r\n\t"};
  for (unsigned seed = 1; seed <= 600; ++seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<size_t> pickRun(0, runs.size() - 1);
    std::uniform_int_distribution<size_t> runLength(1, 30);
    std::uniform_int_distribution<size_t> chunkSize(1, 12);
    std::bernoulli_distribution startsRun(seed % 2 == 0 ? 0.15 : 0.0);
    RecordNumberTracker tracker;
    std::string text;
    for (int chunk = 0; chunk < 40; ++chunk) {
      const size_t before = text.size();
      for (size_t n = chunkSize(random); n > 0; --n) {
        if (startsRun(random)) {
          const std::string& run = runs[pickRun(random)];
          for (size_t k = runLength(random); k > 0; --k) text += run;
        } else {
          text += alphabet[pick(random)];
        }
      }
      ASSERT_EQ(tracker.update(std::string_view(text).substr(before)), WholeTextRecordNumber(text))
          << "seed " << seed << " after " << ::testing::PrintToString(text);
    }
  }
}

}  // namespace
}  // namespace doraviz
