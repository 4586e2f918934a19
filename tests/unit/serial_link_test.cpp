// Opening a board's port, the device-path rule and the wait for a handshake.
#include <gtest/gtest.h>

#include "core/link/serial_link.h"
#include "core/protocol/board_exchange.h"
#include "support/sim_fixture.h"

namespace doraviz {
namespace {

using std::chrono::milliseconds;
using test::SimWorld;

struct NameCase {
  const char* name;
  std::string given;
  bool windowsNames;
  std::string opened;  // the caller's string afterwards
};

class DevicePathTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DevicePathTest, OpensUnderTheRightName) {
  const NameCase& c = GetParam();
  SimWorld world(c.windowsNames);
  // Registered under the given name, so the count at the end shows that the open through the
  // rewritten name reached this same port.
  world.serial.addBoard(c.given);
  std::string name = c.given;
  PortHandle port = OpenBoardPort(world.env, name);
  EXPECT_TRUE(port);
  EXPECT_EQ(name, c.opened);
  // A port that is still open refuses a second open, so the first handle has to go before the name
  // is tried again.
  port.reset();
  // The rewritten name opens the same port again, with no second prefix.
  EXPECT_TRUE(OpenBoardPort(world.env, name));
  EXPECT_EQ(name, c.opened);
  EXPECT_EQ(world.serial.openCount(c.given), 2);
}

// The prefix starts at five characters: COM9 has four and stays, COM10 has five and becomes
// \\.\COM10. Counting bytes instead would prefix the four-character name that takes five.
INSTANTIATE_TEST_SUITE_P(
    Names, DevicePathTest,
    ::testing::Values(NameCase{"Com1", "COM1", true, "COM1"},
                      NameCase{"Com9", "COM9", true, "COM9"},
                      NameCase{"Com10", "COM10", true, "\\\\.\\COM10"},
                      NameCase{"AlreadyDevicePath", "\\\\.\\COM12", true, "\\\\.\\COM12"},
                      // Four characters, five bytes of UTF-8: too short for the rule.
                      NameCase{"FourWideCharacters", "COM\xC2\xB9", true, "COM\xC2\xB9"},
                      NameCase{"PosixPathUnchanged", "/dev/ttyUSB0", false, "/dev/ttyUSB0"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(OpenBoardPort, FailsWithTheInvalidHandle) {
  SimWorld world(true);
  world.serial.addBoard("COM3");
  world.serial.addUnopenablePort("COM4");

  std::string empty;
  std::string why;
  EXPECT_FALSE(OpenBoardPort(world.env, empty, &why));
  EXPECT_FALSE(why.empty());

  std::string missing = "COM7", held = "COM4";
  EXPECT_FALSE(OpenBoardPort(world.env, missing));
  EXPECT_FALSE(OpenBoardPort(world.env, held));

  std::string first = "COM3", second = "COM3";
  PortHandle port = OpenBoardPort(world.env, first);
  ASSERT_TRUE(port);
  // why still holds the text for the empty name, so a check for non-empty would prove nothing
  // here; the words of this cause have to be found.
  EXPECT_FALSE(OpenBoardPort(world.env, second, &why));
  EXPECT_NE(why.find("in use"), std::string::npos) << why;
  port.reset();  // closing releases the hold
  EXPECT_TRUE(OpenBoardPort(world.env, second));
}

TEST(EnumerateSerialPorts, EmptiesTheListFirst) {
  SimWorld world;
  world.serial.addBoard("ttyUSB1");
  world.serial.addSilentPort("ttyUSB0");
  std::vector<std::string> list{"stale"};
  EXPECT_TRUE(EnumerateSerialPorts(world.serial, list));
  EXPECT_EQ(list, (std::vector<std::string>{"ttyUSB1", "ttyUSB0"}));  // system order, unsorted

  // The list still holds the two names of the first call, so finding it empty shows that a failed
  // listing clears it too.
  world.serial.failListing();
  EXPECT_FALSE(EnumerateSerialPorts(world.serial, list));
  EXPECT_TRUE(list.empty());
}

struct AwaitCase {
  const char* name;
  std::optional<std::string> answer;  // the board's answer to "b#", none for silence
  ExchangeError result;
  double ms;  // virtual time from the write
};

class AwaitReplyTest : public ::testing::TestWithParam<AwaitCase> {};

TEST_P(AwaitReplyTest, TellsAnAnswerFromSilence) {
  const AwaitCase& c = GetParam();
  SimWorld world;
  sim::BoardConfig config;
  if (c.answer)
    config.rawReplies["b#"] = *c.answer;
  else
    config.silentTo.insert("b#");
  world.serial.addBoard("ttyS0", config);
  std::string name = "ttyS0";
  PortHandle port = OpenBoardPort(world.env, name);
  ASSERT_TRUE(port);
  uint32_t written = 0;
  // The clock is read after this write returns, yet the expected times include its two bytes: they
  // take their time on the line before the board answers.
  port->write(std::string("b#"), written);
  auto start = world.clock.now();
  EXPECT_EQ(BoardExchange(*port, world.clock).awaitAnyReply().error, c.result);
  EXPECT_NEAR(world.elapsedMs(start), c.ms, 0.5);
}

// Ten bits on the line for each byte, start and stop bit included, at 115200 bits a second: about
// 0.087 ms.
constexpr double kByteMs = 10.0 * 1000 / 115200;

// A short answer ends after 200 ms of quiet: two request bytes and one reply byte make the 3 byte
// times. The 300-byte answer ends the wait at its 255th byte, 2 + 255 = 257 byte times or about
// 22.3 ms, with no quiet added.
INSTANTIATE_TEST_SUITE_P(
    Answers, AwaitReplyTest,
    ::testing::Values(
        AwaitCase{"Silence", std::nullopt, ExchangeError::Timeout, 10600},
        AwaitCase{"OneZeroByte", std::string(1, '\0'), ExchangeError::None, 3 * kByteMs + 200},
        AwaitCase{"AnyByte", "\xff", ExchangeError::None, 3 * kByteMs + 200},
        AwaitCase{"FullBuffer", std::string(300, 'x'), ExchangeError::None, 257 * kByteMs}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(AwaitAnyReply, FailedReadIsAHangUp) {
  SimWorld world;
  world.serial.addBoard("ttyS0");
  std::string name = "ttyS0";
  PortHandle port = OpenBoardPort(world.env, name);
  ASSERT_TRUE(port);
  // The line drops before the wait starts, so the read itself fails; that must not pass for the
  // Timeout of a silent board.
  world.serial.line("ttyS0")->hangUpNow();
  EXPECT_EQ(BoardExchange(*port, world.clock).awaitAnyReply().error, ExchangeError::HangUp);
}

}  // namespace
}  // namespace doraviz
