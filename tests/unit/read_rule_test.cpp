// The read rule of an open port, run on the virtual clock: how each read ends and how long it
// takes.
#include <gtest/gtest.h>

#include <vector>

#include "core/link/serial_link.h"
#include "support/sim_fixture.h"

namespace doraviz {
namespace {

using std::chrono::milliseconds;
using test::SimWorld;

// Bytes the board sends on its own, bypassing the command set: a raw reply to a one-byte poke.
struct ScriptedReply {
  const char* name;
  std::string reply;                // what the board answers to "b#"
  std::chrono::milliseconds delay;  // quiet time before it answers
  std::optional<size_t> hangUpAfter;
  Timeouts timeouts;
  uint32_t asked;
  bool expectOk;
  size_t expectBytes;
  double expectMs;  // virtual time the read takes, from the write
};

class ReadRuleTest : public ::testing::TestWithParam<ScriptedReply> {};

TEST_P(ReadRuleTest, EndsAsTheProfileSays) {
  const ScriptedReply& c = GetParam();
  SimWorld world;
  sim::BoardConfig config;
  config.rawReplies["b#"] = c.reply;
  config.replyDelay = c.delay;
  config.hangUpAfterBytesSent = c.hangUpAfter;
  world.serial.addBoard("ttyS0", config);

  std::string name = "ttyS0";
  PortHandle port = OpenBoardPort(world.env, name);
  ASSERT_TRUE(port);
  port->setTimeouts(c.timeouts);
  uint32_t written = 0;
  ASSERT_TRUE(port->write(std::string("b#"), written));
  auto start = world.clock.now();
  std::vector<uint8_t> buffer(c.asked);
  uint32_t received = 0;
  EXPECT_EQ(port->read(buffer.data(), c.asked, received), c.expectOk);
  EXPECT_EQ(received, c.expectBytes);
  EXPECT_NEAR(world.elapsedMs(start), c.expectMs, 0.5);
}

constexpr double kByteMs = 10.0 * 1000 / 115200;  // one byte at 115200 baud
const std::string k40(40, 'x');
const std::string k255(255, 'y');

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRuleTest,
    ::testing::Values(
        // Silence: the total time-out, 40 x N + 400 under the default profile.
        ScriptedReply{"SilentFor32", "", milliseconds(0), {}, kDefaultTimeouts, 32, true, 0, 1680},
        ScriptedReply{
            "SilentFor255", "", milliseconds(0), {}, kDefaultTimeouts, 255, true, 0, 10600},
        // Fewer bytes than asked: the interval time-out ends the read after the last byte.
        ScriptedReply{"IntervalEnds",
                      "abc",
                      milliseconds(0),
                      {},
                      kDefaultTimeouts,
                      32,
                      true,
                      3,
                      2 * kByteMs + 3 * kByteMs + 200},
        // Enough bytes: the read ends with the last one asked for.
        ScriptedReply{"FullCount",
                      k40,
                      milliseconds(0),
                      {},
                      kDefaultTimeouts,
                      32,
                      true,
                      32,
                      2 * kByteMs + 32 * kByteMs},
        // The total limit: before the first byte, and in the middle of an answer.
        ScriptedReply{"TotalEndsBeforeAnswer",
                      "abc",
                      milliseconds(150),
                      {},
                      {5, 1, 100, 0, 0},
                      4,
                      true,
                      0,
                      104},
        ScriptedReply{"TotalEndsMidAnswer",
                      k255,
                      milliseconds(90),
                      {},
                      {50, 0, 100, 0, 0},
                      255,
                      true,
                      static_cast<size_t>((100 - 90 - 2 * kByteMs) / kByteMs),
                      100},
        // Without an interval time-out a short answer waits for the total.
        ScriptedReply{
            "NoIntervalTimer", "abc", milliseconds(0), {}, {0, 10, 100, 0, 0}, 64, true, 3, 740},
        // The board is unplugged: the read fails, keeping what came before.
        ScriptedReply{"HangUpFails", "abcdef", milliseconds(0), size_t{4}, kDefaultTimeouts, 32,
                      false, 4, 2 * kByteMs + 4 * kByteMs}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ReadRule, BytesWaitingBeforeTheReadAreTakenAtOnce) {
  SimWorld world;
  sim::BoardConfig config;
  config.rawReplies["b#"] = "hello";
  world.serial.addBoard("ttyS0", config);
  std::string name = "ttyS0";
  PortHandle port = OpenBoardPort(world.env, name);
  ASSERT_TRUE(port);
  uint32_t written = 0;
  port->write(std::string("b#"), written);
  world.clock.sleep(milliseconds(500));
  auto start = world.clock.now();
  uint8_t buffer[5];
  uint32_t received = 0;
  ASSERT_TRUE(port->read(buffer, 5, received));
  EXPECT_EQ(received, 5u);
  EXPECT_NEAR(world.elapsedMs(start), 0, 0.01);
}

}  // namespace
}  // namespace doraviz
