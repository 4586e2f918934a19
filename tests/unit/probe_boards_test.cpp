// The probe of Find Boards on the in-memory board: each port's log line and what is found.
#include <gtest/gtest.h>

#include <functional>

#include "core/discovery/probe_boards.h"
#include "sim_fixture.h"

namespace doraviz {
namespace {

using test::SimWorld;

sim::BoardConfig ProbeAnswer(char first, std::string extra = "") {
  sim::BoardConfig config;
  config.probeAnswer = first;
  config.probeExtra = std::move(extra);
  return config;
}

struct ProbeCase {
  const char* name;
  std::function<void(sim::SimSerialSystem&)> addPort;
  bool windowsNames;
  std::string log;
  std::vector<std::string> found;
};

class ProbeOutcomeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeOutcomeTest, LogsAndFinds) {
  const ProbeCase& c = GetParam();
  SimWorld world(c.windowsNames);
  c.addPort(world.serial);
  std::string log = "before\r\n";
  std::vector<std::string> found{"earlier"};

  ProbeBoards(world.env, log, found);

  EXPECT_EQ(log, "before\r\n" + c.log);  // appended to, never replaced
  std::vector<std::string> expected{"earlier"};
  expected.insert(expected.end(), c.found.begin(), c.found.end());
  EXPECT_EQ(found, expected);
  std::vector<std::string> listed;
  world.serial.listPorts(listed);
  for (const std::string& port : listed) {
    EXPECT_FALSE(world.serial.isOpen(port)) << port << " left open";
    sim::SimLine* line = world.serial.line(port);
    if (line && line->board()) {
      EXPECT_EQ(line->board()->state().received, (std::vector<uint8_t>{'a', '#'}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeOutcomeTest,
    ::testing::Values(
        ProbeCase{"AnswersE",
                  [](auto& s) { s.addBoard("ttyS0", ProbeAnswer('e')); },
                  false,
                  "Trying ttyS0...Found!\r\n",
                  {"ttyS0"}},
        ProbeCase{"PercentWithMore",
                  [](auto& s) { s.addBoard("ttyS0", ProbeAnswer('%', "1Q,104")); },
                  false,
                  "Trying ttyS0...Found!\r\n",
                  {"ttyS0"}},
        ProbeCase{"PercentAlone",
                  [](auto& s) { s.addBoard("ttyS0", ProbeAnswer('%')); },
                  false,
                  "Trying ttyS0...Found!\r\n",
                  {"ttyS0"}},
        ProbeCase{"OtherFirstByte",
                  [](auto& s) { s.addBoard("ttyS0", ProbeAnswer('x')); },
                  false,
                  "Trying ttyS0...\r\n",
                  {}},
        ProbeCase{"ZeroByte",
                  [](auto& s) { s.addBoard("ttyS0", ProbeAnswer('\0')); },
                  false,
                  "Trying ttyS0...\r\n",
                  {}},
        ProbeCase{
            "Silence", [](auto& s) { s.addSilentPort("ttyS0"); }, false, "Trying ttyS0...\r\n", {}},
        ProbeCase{"BoardGoneBeforeAnswering",
                  [](auto& s) {
                    sim::BoardConfig config;
                    config.hangUpAfterBytesSent = 0;
                    s.addBoard("ttyS0", config);
                  },
                  false,
                  "Trying ttyS0...\r\n",
                  {}},
        ProbeCase{"CannotOpen",
                  [](auto& s) { s.addUnopenablePort("ttyS0"); },
                  false,
                  "Trying ttyS0(err)\r\n",
                  {}},
        // The log shows the name as listed; the found list keeps the form it was opened under.
        ProbeCase{"Com10DevicePath",
                  [](auto& s) { s.addBoard("COM10"); },
                  true,
                  "Trying COM10...Found!\r\n",
                  {"\\\\.\\COM10"}},
        ProbeCase{"Com9Unchanged",
                  [](auto& s) { s.addBoard("COM9"); },
                  true,
                  "Trying COM9...Found!\r\n",
                  {"COM9"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ProbeBoards, ProbesEveryPortInListOrder) {
  SimWorld world(true);
  world.serial.addSilentPort("COM1");
  world.serial.addBoard("COM3");
  world.serial.addUnopenablePort("COM4");
  world.serial.addBoard("COM12", ProbeAnswer('%', "xyz"));

  std::string log;
  std::vector<std::string> found;
  ProbeBoards(world.env, log, found);

  EXPECT_EQ(log,
            "Trying COM1...\r\n"
            "Trying COM3...Found!\r\n"
            "Trying COM4(err)\r\n"
            "Trying COM12...Found!\r\n");
  EXPECT_EQ(found, (std::vector<std::string>{"COM3", "\\\\.\\COM12"}));
  EXPECT_EQ(world.serial.openCount("COM1"), 1);
  EXPECT_EQ(world.serial.openCount("COM3"), 1);
}

TEST(ProbeBoards, UnreadablePortListProbesNothing) {
  SimWorld world;
  world.serial.addBoard("ttyS0");
  world.serial.failListing();
  std::string log;
  std::vector<std::string> found;
  ProbeBoards(world.env, log, found);
  EXPECT_EQ(log, "");
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(world.serial.openCount("ttyS0"), 0);
}

}  // namespace
}  // namespace doraviz
