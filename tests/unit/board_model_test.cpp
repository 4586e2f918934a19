// The simulated board's command prompt: which bytes it takes for which command, what it answers,
// and what it drops as line noise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/board_model.h"

namespace doraviz {
namespace {

// What the board put on the line, pauses left out.
class CollectedOutput final : public sim::BoardOutput {
 public:
  using BoardOutput::send;
  void send(const uint8_t* bytes, size_t count) override {
    text.append(reinterpret_cast<const char*>(bytes), count);
  }
  void pause(std::chrono::milliseconds) override {}
  void hangUp() override {}
  std::chrono::nanoseconds moment() const override { return {}; }
  std::string text;
};

struct PromptCase {
  const char* name;
  std::string bytes;  // what the host sends
  std::vector<std::string> commands;
  int gCount;
  std::string answered;
};
void PrintTo(const PromptCase& c, std::ostream* os) {
  *os << c.name;
}

class BoardPromptTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(BoardPromptTest, TakesTheCommandsAndDropsTheNoise) {
  const PromptCase& c = GetParam();
  sim::BoardModel board;
  CollectedOutput out;
  for (char byte : c.bytes) board.receive(static_cast<uint8_t>(byte), out);
  EXPECT_EQ(board.state().commands, c.commands);
  EXPECT_EQ(board.state().gCount, c.gCount);
  EXPECT_EQ(out.text, c.answered);
}

const std::string kThirtyOneX(31, 'x');

INSTANTIATE_TEST_SUITE_P(
    Bytes, BoardPromptTest,
    ::testing::Values(
        PromptCase{"Probe", "a#", {"a#"}, 0, "e"},
        PromptCase{"NoiseAround", "xa#\r\n?#a#", {"a#", "a#"}, 0, "ee"},
        PromptCase{"WrongSecondByteDropsBoth", "ab#a#", {"a#"}, 0, "e"},
        PromptCase{"LettersOutsideTheTable", "e#h#z#A#", {}, 0, ""},
        PromptCase{"SendG", "gxg", {"g", "g"}, 2, ""},
        PromptCase{"SpeciesDownload", "f", {"f"}, 0, "#"},
        PromptCase{"LoaderCommand", "%h,1,9600#", {"%h,1,9600#"}, 0, "%h:OK"},
        // A framed command that is not the loader's starts nothing: the prompt takes "a#" next.
        PromptCase{"OtherFramedCommand", "%x#a#", {"%x#", "a#"}, 0, "e"},
        PromptCase{"LongestFramedCommand",
                   "%" + kThirtyOneX + "#a#",
                   {"%" + kThirtyOneX + "#", "a#"},
                   0,
                   "e"},
        PromptCase{"FramedCommandTooLong", "%x" + kThirtyOneX + "#a#", {"a#"}, 0, "e"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Faults are set under the name of the command's row: the loader's under "%h".
TEST(BoardPrompt, FaultsGoByTheCommandsName) {
  sim::BoardConfig config;
  config.silentTo = {"a#", "%h"};
  config.rawReplies["c#"] = "raw";
  sim::BoardModel board(config);
  CollectedOutput out;
  for (char byte : std::string("a#%h,1,9600#c#g")) board.receive(static_cast<uint8_t>(byte), out);
  EXPECT_EQ(board.state().commands, (std::vector<std::string>{"a#", "%h,1,9600#", "c#", "g"}));
  EXPECT_FALSE(board.state().loaderEntered);
  EXPECT_EQ(board.state().gCount, 1);
  EXPECT_EQ(out.text, "raw");
}

}  // namespace
}  // namespace doraviz
