#include "core/status/status_query.h"

#include <array>

#include "core/link/board_commands.h"
#include "core/link/serial_link.h"

namespace doraviz {

int32_t g_boardRecordCount = 1;

namespace {
// A board that answers at once has its whole reply waiting after the pause; the short interval
// then ends the read 50 ms after the last byte.
constexpr Timeouts kStatusTimeouts{50, 10, 100, kDefaultTimeouts.writeTotalMultiplier,
                                   kDefaultTimeouts.writeTotalConstant};
constexpr uint32_t kStatusPauseMs = 500;
}  // namespace

std::optional<StatusAnswer> AskBoardStatus(Environment& env, std::string portName,
                                           std::string* error) {
  std::array<uint8_t, kStatusReplySize> reply{};
  PortHandle port = OpenBoardPort(env.serial, portName, error);
  if (!port) return std::nullopt;
  port->setTimeouts(kStatusTimeouts);

  uint32_t written = 0;
  if (!port->write(std::string(board::kStatus), written)) {
    if (error) *error = portName + ": the status command could not be sent";
    return std::nullopt;
  }
  env.clock.sleepMs(kStatusPauseMs);

  uint32_t received = 0;
  bool readOk = port->read(reply.data(), static_cast<uint32_t>(reply.size()), received);
  port.reset();
  if (!readOk) {
    if (error) *error = portName + ": reading the status reply failed (board unplugged?)";
    return std::nullopt;
  }

  StatusAnswer answer;
  answer.status = ParseStatusReply(reply.data(), received);
  answer.line = FormatStatusLine(answer.status);
  return answer;
}

std::optional<std::string> QueryBoardStatusLine(Environment& env, std::string portName,
                                                std::string* error) {
  std::optional<StatusAnswer> answer = AskBoardStatus(env, std::move(portName), error);
  if (!answer) return std::nullopt;
  g_boardRecordCount = answer->recordCount();
  return answer->line;
}

}  // namespace doraviz
