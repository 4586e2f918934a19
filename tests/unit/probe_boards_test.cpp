// The probe of Find Boards on the in-memory board: each port's log line and what is found.
#include <gtest/gtest.h>

#include <functional>

#include "core/probe/probe_boards.h"
#include "support/sim_fixture.h"

namespace doraviz {
namespace {

using test::SimWorld;

// Only the first byte of the answer and what follows it are set; the rest of the config keeps its
// defaults, which by themselves already make a board that is found (see the COM9 case).
sim::BoardConfig ProbeAnswer(char first, std::string extra = "") {
  sim::BoardConfig config;
  config.probeAnswer = first;
  config.probeExtra = std::move(extra);
  return config;
}

// One port and what its probe must leave behind. Both expectations hold only what the probe adds,
// since the test puts its own text and entry in front.
struct ProbeCase {
  const char* name;
  // Run on the fresh world before the probe, so a case can add a board, a silent port or one that
  // fails to open.
  std::function<void(sim::SimSerialSystem&)> addPort;
  // Handed to SimWorld; the COM cases set it, the ttyS cases do not.
  bool windowsNames;
  std::string log;
  std::vector<std::string> found;
};

class ProbeOutcomeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeOutcomeTest, LogsAndFinds) {
  const ProbeCase& c = GetParam();
  SimWorld world(c.windowsNames);
  c.addPort(world.serial);
  // Both outputs start filled, so a probe that cleared or overwrote either one would fail here.
  std::string log = "before\r\n";
  std::vector<std::string> found{"earlier"};

  ProbeBoards(world.env, log, found);

  EXPECT_EQ(log, "before\r\n" + c.log);  // appended to, never replaced
  std::vector<std::string> expected{"earlier"};
  expected.insert(expected.end(), c.found.begin(), c.found.end());
  EXPECT_EQ(found, expected);
  // Whatever the outcome, the probe must close the port again and send a board exactly "a#", once.
  // A retry or a further command would lengthen the received bytes and fail. Ports without a line
  // or a board have no such bytes to compare and are passed over.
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

// The first byte alone decides: 'e' or '%' is a find, whatever follows, while 'x', a zero byte and
// silence are not. An opened port logs "..." and then "Found!" or nothing; one that cannot be
// opened logs "(err)" in place of the dots.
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
                    // Zero is a set limit, unlike leaving the field empty: the line drops before
                    // the first byte of an answer. The open had succeeded, so the log shows a port
                    // without an answer, not "(err)".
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

// A silent port and one that cannot be opened stand before COM12, so neither may end the round.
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
  // COM3 keeps its plain name while COM12 takes the device-path form, so one list can hold both.
  EXPECT_EQ(found, (std::vector<std::string>{"COM3", "\\\\.\\COM12"}));
  // One open settles a port, whether it stayed silent or answered.
  EXPECT_EQ(world.serial.openCount("COM1"), 1);
  EXPECT_EQ(world.serial.openCount("COM3"), 1);
}

// A server's serial console stays in the list, but is never opened: its line keeps its settings
// and nobody's "a#" is typed into it. The log says why it was left out.
TEST(ProbeBoards, TheSystemConsoleIsNeitherOpenedNorTypedInto) {
  SimWorld world;
  // The reference is read after the probe, to show that no byte reached the console.
  sim::BoardModel& console = world.serial.addBoard("ttyS0");
  world.serial.makeConsole("ttyS0");
  world.serial.addBoard("ttyS1");

  std::string log;
  std::vector<std::string> found;
  ProbeBoards(world.env, log, found);

  EXPECT_EQ(log,
            "Trying ttyS0(skipped: system console)\r\n"
            "Trying ttyS1...Found!\r\n");
  EXPECT_EQ(found, std::vector<std::string>{"ttyS1"});
  EXPECT_EQ(world.serial.openCount("ttyS0"), 0);
  EXPECT_TRUE(console.state().received.empty());
  // Probing the console by name is refused too, so the rule does not rest on the walk through the
  // list.
  EXPECT_EQ(ProbePort(world.env, "ttyS0").outcome, ProbeOutcome::Skipped);
}

// A port that cannot be opened keeps why, in the words the open gave, without the port's name.
TEST(ProbePort, APortThatCannotBeOpenedKeepsWhy) {
  SimWorld world(true);
  world.serial.addUnopenablePort("COM4");
  world.serial.addBoard("COM12");
  world.serial.addBoard("COM3");
  // Held in a variable until the test ends, so COM12 is still taken when it is probed. It is
  // opened by device path and probed by its listed name: both must mean the same port.
  PortHandle holder =
      world.serial.open("\\\\.\\COM12", world.stop, nullptr);  // another program has it
  ASSERT_TRUE(holder);

  const PortProbe gone = ProbePort(world.env, "COM4");
  const PortProbe held = ProbePort(world.env, "COM12");
  const PortProbe board = ProbePort(world.env, "COM3");

  EXPECT_EQ(gone.outcome, ProbeOutcome::CannotOpen);
  EXPECT_EQ(gone.openError, "no such port");
  EXPECT_EQ(held.outcome, ProbeOutcome::CannotOpen);
  EXPECT_EQ(held.openError, "the port is in use by another program");
  EXPECT_EQ(board.outcome, ProbeOutcome::Found);
  // A find leaves the error empty.
  EXPECT_EQ(board.openError, "");
}

TEST(ProbeBoards, UnreadablePortListProbesNothing) {
  SimWorld world;
  // A working board is present, so the empty log and list can only come from the failed listing.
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
