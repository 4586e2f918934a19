// The status query against the in-memory board: what it shows and what it leaves alone.
#include <gtest/gtest.h>

#include "core/status/status_query.h"
#include "core/status/status_reply.h"
#include "sim_fixture.h"

namespace doraviz {
namespace {

using test::SimWorld;

class StatusQueryTest : public ::testing::Test {
 protected:
  void SetUp() override { g_boardRecordCount = 1; }
  SimWorld world;
};

TEST_F(StatusQueryTest, AcceptedReplyGivesTheLineAndTheCount) {
  sim::BoardConfig config;
  config.records = sim::MakeRecords(12);
  config.statusTrailer = "\r\n";
  sim::BoardModel& board = world.serial.addBoard("ttyS0", config);

  auto start = world.clock.now();
  EXPECT_EQ(QueryBoardStatusLine(world.env, "ttyS0"), "1Q:  ver 1.4   12/4000 records");
  EXPECT_EQ(g_boardRecordCount, 12);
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
  EXPECT_EQ(QueryBoardStatusLine(world.env, "ttyS0"), "1Q:  ver 2.15   0/4000 records");
  EXPECT_EQ(g_boardRecordCount, 0);
}

TEST_F(StatusQueryTest, RejectedOrSilentBoardGivesTheFallback) {
  sim::BoardConfig garbage;
  garbage.rawReplies["b#"] = "e";
  world.serial.addBoard("garbage", garbage);
  EXPECT_EQ(QueryBoardStatusLine(world.env, "garbage"), kFallbackStatusLine);
  EXPECT_EQ(g_boardRecordCount, 0);

  g_boardRecordCount = 5;
  world.serial.addSilentPort("silent");
  auto start = world.clock.now();
  EXPECT_EQ(QueryBoardStatusLine(world.env, "silent"), kFallbackStatusLine);
  EXPECT_EQ(g_boardRecordCount, 0);
  EXPECT_NEAR(world.elapsedMs(start), 500 + 740, 1);
}

TEST_F(StatusQueryTest, EndingEarlyChangesNothing) {
  g_boardRecordCount = 7;
  std::string why;
  world.serial.addUnopenablePort("held");
  EXPECT_FALSE(QueryBoardStatusLine(world.env, "held", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(QueryBoardStatusLine(world.env, "nowhere", &why));

  sim::BoardConfig unplugged;
  unplugged.hangUpAfterBytesSent = 3;  // gone in the middle of the reply
  world.serial.addBoard("unplugged", unplugged);
  EXPECT_FALSE(QueryBoardStatusLine(world.env, "unplugged", &why));
  EXPECT_FALSE(world.serial.isOpen("unplugged"));

  world.serial.addBoard("gone");  // opens, but the command cannot be written
  world.serial.line("gone")->hangUpNow();
  EXPECT_FALSE(QueryBoardStatusLine(world.env, "gone", &why));
  EXPECT_NE(why.find("could not be sent"), std::string::npos) << why;
  EXPECT_FALSE(world.serial.isOpen("gone"));
  EXPECT_EQ(g_boardRecordCount, 7);
}

}  // namespace
}  // namespace doraviz
