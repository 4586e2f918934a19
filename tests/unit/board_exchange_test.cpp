// The exchange layer: each way a step can stop, and a traced exchange.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "core/link/serial_link.h"
#include "core/protocol/board_commands.h"
#include "core/protocol/board_exchange.h"
#include "core/protocol/link_trace.h"
#include "failing_write_port.h"
#include "support/sim_fixture.h"

namespace doraviz {
namespace {

using test::SimWorld;

// A port whose writes stop one byte short, as a write that met its deadline.
class ShortWritePort final : public Port {
 public:
  // Takes ownership of the wrapped port. Everything except `write` is forwarded unchanged, so a
  // test sees the simulated line with just its writes cut short.
  explicit ShortWritePort(PortHandle inner) : inner_(std::move(inner)) {}
  bool setTimeouts(const Timeouts& timeouts) override { return inner_->setTimeouts(timeouts); }
  bool applyLinkSettings(const LinkSettings& settings) override {
    return inner_->applyLinkSettings(settings);
  }
  bool write(const uint8_t* data, uint32_t count, uint32_t& written) override {
    // The inner port's own result is returned, so the call can succeed while `written` falls one
    // short: the two bytes of "b#" give `written` 1. The test for zero keeps the unsigned `count -
    // 1` from wrapping to 4294967295.
    return inner_->write(data, count > 0 ? count - 1 : 0, written);
  }
  bool read(uint8_t* buffer, uint32_t count, uint32_t& received) override {
    return inner_->read(buffer, count, received);
  }

 private:
  PortHandle inner_;
};

// The two write faults are made by wrapping the opened port, the hang-up by acting on the
// simulated line itself.
enum class Line { Sound, WriteFails, ShortWrite, HungUp };

// One row of the table: the state of the line, the step to run on it, and the error and byte count
// the step must end with.
struct StepCase {
  const char* name;
  Line line;
  bool silent;  // the board does not answer "b#"
  std::function<Exchanged(BoardExchange&, std::span<uint8_t>)> step;
  ExchangeError error;
  // Bytes received for a read, bytes written for a send. It can be nonzero beside an error, as
  // when a whole send stops after 1 of 2 bytes.
  uint32_t count;
};

class ExchangeStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(ExchangeStepTest, SaysWhyItStopped) {
  const StepCase& c = GetParam();
  SimWorld world;
  sim::BoardConfig config;
  // Three bytes, hence the count of 3 where the reply arrives. The silent rows keep this reply
  // configured too and rely on `silentTo` winning over it.
  config.rawReplies["b#"] = "xyz";
  if (c.silent) config.silentTo.insert("b#");
  world.serial.addBoard("ttyS0", config);
  std::string name = "ttyS0";
  // The port is opened on a sound line and the fault applied afterwards, so the step under test
  // meets it rather than the opening.
  PortHandle port = OpenBoardPort(world.env, name);
  ASSERT_TRUE(port);
  if (c.line == Line::WriteFails)
    port = std::make_unique<test::FailingWritePort>(std::move(port), 0);
  if (c.line == Line::ShortWrite) port = std::make_unique<ShortWritePort>(std::move(port));
  if (c.line == Line::HungUp) world.serial.line(name)->hangUpNow();

  // Built after any wrapping, because it is given `*port`: made earlier, it would be bound to the
  // inner port and bypass the faulty writes.
  BoardExchange exchange(*port, world.clock);
  std::array<uint8_t, 8> buffer;
  buffer.fill(0xEE);
  const Exchanged step = c.step(exchange, buffer);
  EXPECT_EQ(step.error, c.error);
  EXPECT_EQ(step.count, c.count);
  EXPECT_EQ(bool(step), c.error == ExchangeError::None);
}

// Asks for the status and reads the answer.
Exchanged AskAndRead(BoardExchange& exchange, std::span<uint8_t> buffer, bool some) {
  // A failed send is handed back as it is, so its error is not hidden by a read that could not be
  // answered.
  if (Exchanged sent = exchange.send(board::kStatus); !sent) return sent;
  exchange.pause(board::kStatusPauseMs);
  // The two reads differ on silence: `receiveSome` reports a timeout, `receive` succeeds with a
  // count of 0.
  return some ? exchange.receiveSome(buffer) : exchange.receive(buffer);
}

// Rows that share a line state show how the calls judge it differently: one byte written of "b#"
// passes `send` but fails `sendWhole`. The hang-up row reads without sending first, so its error
// can come from nothing but the read.
INSTANTIATE_TEST_SUITE_P(
    Steps, ExchangeStepTest,
    ::testing::Values(
        StepCase{"ReplyArrives", Line::Sound, false,
                 [](auto& ex, auto buf) { return AskAndRead(ex, buf, true); }, ExchangeError::None,
                 3},
        StepCase{"SilenceIsATimeoutWhereAReplyIsAwaited", Line::Sound, true,
                 [](auto& ex, auto buf) { return AskAndRead(ex, buf, true); },
                 ExchangeError::Timeout, 0},
        StepCase{"SilenceIsNoFailureForAPlainRead", Line::Sound, true,
                 [](auto& ex, auto buf) { return AskAndRead(ex, buf, false); }, ExchangeError::None,
                 0},
        StepCase{"FailedReadIsAHangUp", Line::HungUp, false,
                 [](auto& ex, auto buf) { return ex.receive(buf); }, ExchangeError::HangUp, 0},
        StepCase{"FailedWrite", Line::WriteFails, false,
                 [](auto& ex, auto) { return ex.send(board::kStatus); }, ExchangeError::Write, 0},
        StepCase{"ShortWriteCountsAsSent", Line::ShortWrite, false,
                 [](auto& ex, auto) { return ex.send(board::kStatus); }, ExchangeError::None, 1},
        StepCase{"ShortWriteFailsAWholeSend", Line::ShortWrite, false,
                 [](auto& ex, auto) { return ex.sendWhole(board::kStatus); }, ExchangeError::Write,
                 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(BoardExchange, ReceiveClearsTheWholeBuffer) {
  SimWorld world;
  sim::BoardConfig config;
  config.rawReplies["b#"] = "xyz";
  world.serial.addBoard("ttyS0", config);
  std::string name = "ttyS0";
  PortHandle port = OpenBoardPort(world.env, name);
  ASSERT_TRUE(port);
  BoardExchange exchange(*port, world.clock);
  std::array<uint8_t, 8> buffer;
  buffer.fill(0xEE);
  ASSERT_TRUE(exchange.send(board::kStatus));
  exchange.pause(board::kStatusPauseMs);
  // The limit of 2 is below both the reply and the buffer. The third byte must then be 0, neither
  // the 'z' still to come nor the 0xEE filler.
  ASSERT_EQ(exchange.receive(buffer, 2).count, 2u);
  EXPECT_EQ(buffer, (std::array<uint8_t, 8>{'x', 'y', 0, 0, 0, 0, 0, 0}));
}

TEST(BoardExchange, TracedStepsGoIntoTheLinkLog) {
  SimWorld world;
  sim::BoardConfig config;
  config.rawReplies["b#"] = "ok";
  world.serial.addBoard("ttyS0", config);
  std::string name = "ttyS0";
  PortHandle port = OpenBoardPort(world.env, name);
  ASSERT_TRUE(port);
  LinkLogText log;
  // Declared before the exchange, which is given its address, so it outlives it. The stamps in the
  // log count from its start tick.
  const LinkTrace trace(world.clock, log);
  BoardExchange exchange(*port, world.clock, &trace);

  std::array<uint8_t, 3> reply;  // two bytes and the NUL a text read stores
  ASSERT_TRUE(exchange.send(board::kStatus));
  exchange.pause(500);
  ASSERT_TRUE(exchange.receiveSome(reply, 2));
  const std::array<uint8_t, 2> hex = {0xA5, 0x5A};
  ASSERT_TRUE(exchange.sendWhole(hex, TraceAs::Hex));
  // Hung up after both sends and the first read, so the last read alone fails.
  world.serial.line(name)->hangUpNow();
  EXPECT_EQ(exchange.receive(reply, 2).error, ExchangeError::HangUp);

  // The last two stamps are computed from the clock as it stands after the final step, so they
  // match only if no simulated time passes between the hex send's stamp and the failed read.
  EXPECT_EQ(log.text(),
            "(0 ms)>>b#\r\n"
            "(500 ms)<<(2 bytes): ok\r\n"
            "(" +
                std::to_string(world.clock.tickCount() - trace.startTick()) +
                " ms)>>a5 5a \r\n"
                "(" +
                std::to_string(world.clock.tickCount() - trace.startTick()) +
                " ms)<<(previous receive failed)\r\n");
}

}  // namespace
}  // namespace doraviz
