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
