// The status query against the in-memory board: the line it gives, the record count, and the port
// it leaves closed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "core/status/status_query.h"
#include "core/status/status_reply.h"
#include "support/sim_fixture.h"

namespace doraviz {
namespace {

using test::SimWorld;

class StatusQueryTest : public ::testing::Test {
 protected:
  SimWorld world;
};

// The line and the record count of an answer, for one comparison.
using LineCount = std::pair<std::string, int32_t>;
std::optional<LineCount> LineAndCount(const std::optional<StatusAnswer>& answer) {
  if (!answer) return std::nullopt;
  return LineCount{answer->line, answer->recordCount()};
}

TEST_F(StatusQueryTest, AcceptedReplyGivesTheLineAndTheCount) {
  sim::BoardConfig config;
  config.records = sim::MakeRecords(12);
  config.statusTrailer = "\r\n";
  sim::BoardModel& board = world.serial.addBoard("ttyS0", config);

  auto start = world.clock.now();
  EXPECT_EQ(LineAndCount(AskBoardStatus(world.env, "ttyS0")),
            LineCount("1Q:  ver 1.4   12/4000 records", 12));
  EXPECT_EQ(board.state().received, (std::vector<uint8_t>{'b', '#'}));
  EXPECT_FALSE(world.serial.isOpen("ttyS0"));
  // The pause, then the bytes already waiting, then 50 ms of quiet.
  EXPECT_NEAR(world.elapsedMs(start), 550, 1);
}

TEST_F(StatusQueryTest, FramedReply) {
  sim::BoardConfig config;
  config.framedStatus = true;
  config.versionCode = 215;
  world.serial.addBoard("ttyS0", config);
  EXPECT_EQ(LineAndCount(AskBoardStatus(world.env, "ttyS0")),
            LineCount("1Q:  ver 2.15   0/4000 records", 0));
}

TEST_F(StatusQueryTest, RejectedOrSilentBoardGivesTheFallback) {
  sim::BoardConfig garbage;
  garbage.rawReplies["b#"] = "e";
  world.serial.addBoard("garbage", garbage);
  EXPECT_EQ(LineAndCount(AskBoardStatus(world.env, "garbage")), LineCount(kFallbackStatusLine, 0));

  world.serial.addSilentPort("silent");
  auto start = world.clock.now();
  EXPECT_EQ(LineAndCount(AskBoardStatus(world.env, "silent")), LineCount(kFallbackStatusLine, 0));
  EXPECT_NEAR(world.elapsedMs(start), 500 + 740, 1);
}

// What each answer is called where it is shown and where its files are named, and why a rejected
// one gave no status: a silent board is told apart from one whose reply was not understood, and
// that reply is shown with its control characters written out.
TEST_F(StatusQueryTest, EachAnswerIsNamedForTheOperatorAndForItsFiles) {
  struct Case {
    const char* name;
    sim::BoardConfig board;
    std::string typeShown;
    std::string fileType;
    std::string rejected;
  };
  sim::BoardConfig plain, controls, garbage, silent, zeroFirst;
  controls.typeName = "1Q\x1b[2J\nX";
  garbage.rawReplies["b#"] = "north\x1b]0;t\x07,104,0,10\r\n";
  silent.silentTo.emplace("b#");
  zeroFirst.rawReplies["b#"] = std::string("\0Q,104,1,2", 10);
  const Case cases[] = {
      {"plain", plain, "1Q", "1Q", ""},
      {"controls", controls, "1Q\\x1b[2J\\nX", "1Q\x1b[2J\nX", ""},
      {"garbage", garbage, "????", "unknown",
       "the status reply was not understood: \"north\\x1b]0;t\\x07,104,0,10\\r\\n\""},
      {"silent", silent, "????", "unknown", "no board answered the status query"},
      {"zero first", zeroFirst, "????", "unknown",
       "the status reply was not understood: \"\\x00Q,104,1,2\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.serial.addBoard(c.name, c.board);
    const std::optional<StatusAnswer> answer = AskBoardStatus(world.env, c.name);
    ASSERT_TRUE(answer);
    EXPECT_EQ(StatusTypeName(*answer), c.typeShown);
    EXPECT_EQ(StatusFileTypeName(*answer), c.fileType);
    EXPECT_EQ(RejectedReplyText(*answer), c.rejected);
  }
}

TEST_F(StatusQueryTest, EndingEarlyGivesNoAnswer) {
  std::string why;
  world.serial.addUnopenablePort("held");
  EXPECT_FALSE(AskBoardStatus(world.env, "held", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(AskBoardStatus(world.env, "nowhere", &why));

  sim::BoardConfig unplugged;
  unplugged.hangUpAfterBytesSent = 3;  // gone in the middle of the reply
  world.serial.addBoard("unplugged", unplugged);
  EXPECT_FALSE(AskBoardStatus(world.env, "unplugged", &why));
  EXPECT_FALSE(world.serial.isOpen("unplugged"));

  world.serial.addBoard("gone");  // opens, but the command cannot be written
  world.serial.line("gone")->hangUpNow();
  EXPECT_FALSE(AskBoardStatus(world.env, "gone", &why));
  EXPECT_NE(why.find("could not be sent"), std::string::npos) << why;
  EXPECT_FALSE(world.serial.isOpen("gone"));
}

}  // namespace
}  // namespace doraviz
