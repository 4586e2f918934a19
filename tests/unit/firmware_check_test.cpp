// The check after a firmware update, on the virtual clock: when the board is asked, what it
// answered, and that a stop ends the wait at once with nothing but status queries sent.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "core/firmware/firmware_check.h"
#include "core/protocol/board_commands.h"
#include "support/sim_fixture.h"

namespace doraviz {
namespace {

using namespace std::chrono_literals;
using sim::BoardConfig;
using test::SimWorld;

constexpr const char* kPort = "ttyS0";

// A board that has just taken the burn command, as the loader leaves it: restarting.
sim::BoardModel& BurnedBoard(SimWorld& world, BoardConfig config, bool newFirmware = true) {
  sim::BoardModel& board = world.serial.addBoard(kPort, config);
  board.state().bootsUntil = world.clock.now() + config.bootTime;
  if (config.afterBurn == BoardConfig::AfterBurn::kNeverBack) board.state().neverBack = true;
  if (newFirmware && config.afterBurn == BoardConfig::AfterBurn::kNewFirmware)
    board.state().versionCode = config.versionAfterBurn;
  return board;
}

// What the board heard once it was back (a board restarting takes nothing).
std::string Heard(const sim::BoardModel& board) {
  return std::string(board.state().received.begin(), board.state().received.end());
}

std::string Repeated(std::string_view piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// True when `heard` is nothing but status commands, at most `queries` of them.
bool OnlyStatusQueries(const std::string& heard, int queries) {
  return heard.size() <= 2 * static_cast<size_t>(queries) &&
         heard == Repeated(board::kStatus, heard.size() / 2);
}

struct OutcomeCase {
  const char* name;
  std::chrono::milliseconds boot;
  BoardConfig::AfterBurn afterBurn;
  bool versionKnown;
  FirmwareCheckOutcome outcome;
  const char* text;
};

class FirmwareCheckOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

// The first query waits for the board's boot time of 10 s whatever the board does; then one
// about every second until an answer, none after the limit.
TEST_P(FirmwareCheckOutcomeTest, AsksOnlyItsStatusFromTenSecondsOnUntilItAnswers) {
  const OutcomeCase& c = GetParam();
  SimWorld world;
  BoardConfig config;
  config.bootTime = c.boot;
  config.afterBurn = c.afterBurn;
  sim::BoardModel& board = BurnedBoard(world, config);
  const FirmwareCheckTiming timing;
  const auto burnAt = world.clock.now();

  const FirmwareCheck check = CheckFirmwareAfterBurn(
      world.env, kPort, c.versionKnown ? std::optional<int32_t>(104) : std::nullopt, burnAt,
      timing);

  EXPECT_EQ(check.outcome, c.outcome);
  EXPECT_EQ(FirmwareCheckText(check, timing).substr(0, std::string(c.text).size()), c.text);
  EXPECT_TRUE(OnlyStatusQueries(Heard(board), check.queries)) << Heard(board);
  if (c.outcome == FirmwareCheckOutcome::kNoAnswer) {
    // Asked from 10 s on, back to back while each query waits out its read (1.24 s), until the
    // last one that began within 30 s.
    EXPECT_EQ(check.queries, 17);
    EXPECT_GE(check.waited, timing.limit);
    EXPECT_LT(check.waited, timing.limit + 1500ms);
  } else {
    // Answered by the first query that came after its boot.
    const auto firstAfterBoot = std::max<std::chrono::milliseconds>(10s, c.boot);
    EXPECT_GE(check.waited, firstAfterBoot + 500ms);
    EXPECT_LT(check.waited, firstAfterBoot + 500ms + 1300ms + 100ms);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, FirmwareCheckOutcomeTest,
    ::testing::Values(
        OutcomeCase{"NewAtOnce", 0ms, BoardConfig::AfterBurn::kNewFirmware, true,
                    FirmwareCheckOutcome::kNewVersion, "now runs version 2.00 (was 1.04)"},
        OutcomeCase{"NewAfterFifteenSeconds", 15s, BoardConfig::AfterBurn::kNewFirmware, true,
                    FirmwareCheckOutcome::kNewVersion, "now runs version 2.00 (was 1.04)"},
        OutcomeCase{"OldFirmware", 12s, BoardConfig::AfterBurn::kOldFirmware, true,
                    FirmwareCheckOutcome::kSameVersion,
                    "still runs version 1.04 after restarting: it did not take the new firmware"},
        OutcomeCase{"TooSlow", 31s, BoardConfig::AfterBurn::kNewFirmware, true,
                    FirmwareCheckOutcome::kNoAnswer, "did not come back"},
        OutcomeCase{"NeverBack", 0ms, BoardConfig::AfterBurn::kNeverBack, true,
                    FirmwareCheckOutcome::kNoAnswer,
                    "did not come back: no status answer within 30 seconds of the burn command"},
        OutcomeCase{"VersionBeforeUnknown", 0ms, BoardConfig::AfterBurn::kNewFirmware, false,
                    FirmwareCheckOutcome::kUnknownBefore,
                    "now runs version 2.00; its version "
                    "before the update is not known"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The timing counts from the burn command, not from the start of the check: a check that starts
// late (the operator read the closing message first) asks at once.
TEST(FirmwareCheckTiming, CountsFromTheBurnCommand) {
  SimWorld world;
  sim::BoardModel& board = BurnedBoard(world, {});
  const auto burnAt = world.clock.now();
  world.clock.advanceTo(burnAt + 20s);
  const FirmwareCheck check = CheckFirmwareAfterBurn(world.env, kPort, 104, burnAt, {});
  EXPECT_EQ(check.outcome, FirmwareCheckOutcome::kNewVersion);
  EXPECT_EQ(check.queries, 1);
  EXPECT_LT(check.waited, 21s);
  EXPECT_EQ(Heard(board), std::string(board::kStatus));
}

// The virtual clock of a computer that stalls once: the first sleep that reaches `at` ends at
// `until` instead (the computer was suspended, or too busy to run the check, meanwhile).
class StallingClock final : public Clock {
 public:
  StallingClock(sim::VirtualClock& clock, std::chrono::nanoseconds at,
                std::chrono::nanoseconds until)
      : clock_(clock), at_(at), until_(until) {}
  std::chrono::nanoseconds now() const override { return clock_.now(); }
  void sleep(std::chrono::nanoseconds duration) override {
    clock_.sleep(duration);
    if (!stalled_ && clock_.now() >= at_) {
      stalled_ = true;
      clock_.advanceTo(until_);
    }
  }

 private:
  sim::VirtualClock& clock_;
  const std::chrono::nanoseconds at_, until_;
  bool stalled_ = false;
};

// A stall past the limit during the first query, which the board still booting did not hear,
// does not end the check with the board unasked: the query due next is made once the computer
// runs again, and it is the last one.
TEST(FirmwareCheckTiming, AsksOnceMoreAfterAStallPastTheLimit) {
  struct Case {
    const char* name;
    BoardConfig::AfterBurn afterBurn;
    FirmwareCheckOutcome outcome;
    std::string_view heard;
  };
  for (const Case& c : {Case{"back", BoardConfig::AfterBurn::kNewFirmware,
                             FirmwareCheckOutcome::kNewVersion, board::kStatus},
                        Case{"never back", BoardConfig::AfterBurn::kNeverBack,
                             FirmwareCheckOutcome::kNoAnswer, ""}}) {
    SCOPED_TRACE(c.name);
    SimWorld world;
    BoardConfig config;
    config.bootTime = 12s;
    config.afterBurn = c.afterBurn;
    sim::BoardModel& board = BurnedBoard(world, config);
    const auto burnAt = world.clock.now();
    // In the pause after the first "b#", sent at 10 s.
    StallingClock clock(world.clock, burnAt + 10'200ms, burnAt + 40s);
    Environment env{world.serial, clock, world.stop};
    const FirmwareCheck check = CheckFirmwareAfterBurn(env, kPort, 104, burnAt, {});
    EXPECT_EQ(check.outcome, c.outcome);
    EXPECT_EQ(check.queries, 2);
    EXPECT_GE(check.waited, 40s);
    EXPECT_EQ(Heard(board), c.heard);
  }
}

// The virtual clock, and a stop requested once a sleep on it reaches `at` (the operator's Stop
// at that moment).
class StoppingClock final : public Clock {
 public:
  StoppingClock(sim::VirtualClock& clock, StopRequest& stop, std::chrono::nanoseconds at)
      : clock_(clock), stop_(stop), at_(at) {}
  std::chrono::nanoseconds now() const override { return clock_.now(); }
  void sleep(std::chrono::nanoseconds duration) override {
    clock_.sleep(duration);
    if (clock_.now() >= at_) stop_.request(SIGINT);
  }

 private:
  sim::VirtualClock& clock_;
  StopRequest& stop_;
  const std::chrono::nanoseconds at_;
};

// A stop ends the wait at once: within the 50 ms the wait looks at it, or at the end of the query
// under way; nothing is sent after it.
TEST(FirmwareCheckStop, EndsTheWaitAtOnceAndSendsNothingAfter) {
  struct Case {
    const char* name;
    std::chrono::milliseconds stopAt;
    int queries;
  };
  for (const Case& c :
       {Case{"before the first query", 4'000ms, 0}, Case{"between queries", 11'300ms, 2}}) {
    SCOPED_TRACE(c.name);
    SimWorld world;
    BoardConfig config;
    config.afterBurn = BoardConfig::AfterBurn::kNeverBack;
    sim::BoardModel& board = BurnedBoard(world, config);
    const auto burnAt = world.clock.now();
    StoppingClock clock(world.clock, world.stop, burnAt + c.stopAt);
    Environment env{world.serial, clock, world.stop};
    const FirmwareCheck check = CheckFirmwareAfterBurn(env, kPort, 104, burnAt, {});
    EXPECT_EQ(check.outcome, FirmwareCheckOutcome::kStopped);
    EXPECT_EQ(check.queries, c.queries);
    EXPECT_GE(check.waited, c.stopAt);
    EXPECT_LT(check.waited, c.stopAt + (c.queries == 0 ? 50ms : 1300ms));
    EXPECT_EQ(Heard(board), "") << "a board that never came back took nothing";
    EXPECT_FALSE(world.serial.isOpen(kPort));
  }
}

TEST(FirmwareVersionText, TwoPlaces) {
  EXPECT_EQ(FirmwareVersionText(200), "2.00");
  EXPECT_EQ(FirmwareVersionText(104), "1.04");
  EXPECT_EQ(FirmwareVersionText(110), "1.10");
  EXPECT_EQ(FirmwareVersionText(5), "0.05");
  EXPECT_EQ(FirmwareVersionText(-104), "-1.04");
}

}  // namespace
}  // namespace doraviz
