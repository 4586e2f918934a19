#include "core/status/status_query.h"

#include <array>

#include "core/link/serial_link.h"
#include "core/protocol/board_commands.h"
#include "core/protocol/board_exchange.h"
#include "core/text/byte_text.h"
#include "core/text/shown_text.h"

namespace doraviz {

namespace {

// Why the status exchange stopped, in words for the operator.
std::string StatusFailure(const std::string& portName, ExchangeError error) {
  if (error == ExchangeError::Write) return portName + ": the status command could not be sent";
  return portName + ": reading the status reply failed (board unplugged?)";
}

}  // namespace

std::optional<StatusAnswer> AskStatusOnOpenPort(Port& port, Environment& env,
                                                const std::string& portName, std::string* error) {
  BoardExchange exchange(port, env.clock, nullptr, &env.stop);
  std::array<uint8_t, kStatusReplySize> reply;

  exchange.useTimeouts(board::kStatusTimeouts);
  Exchanged step = exchange.send(board::kStatus);
  if (step) {
    exchange.pause(board::kStatusPauseMs);
    step = exchange.receive(reply);  // a board that says nothing gets a rejected reply
  }
  exchange.useTimeouts(kDefaultTimeouts);  // the profile the port was opened with
  if (!step) {
    if (error) *error = StatusFailure(portName, step.error);
    return std::nullopt;
  }

  StatusAnswer answer;
  answer.status = ParseStatusReply(reply.data(), step.count);
  answer.line = FormatStatusLine(answer.status);
  answer.reply.assign(reinterpret_cast<const char*>(reply.data()), step.count);
  return answer;
}

std::optional<StatusAnswer> AskBoardStatus(Environment& env, std::string portName,
                                           std::string* error, bool* opened) {
  PortHandle port = OpenBoardPort(env, portName, error);
  if (opened) *opened = static_cast<bool>(port);
  if (!port) return std::nullopt;
  std::optional<StatusAnswer> answer = AskStatusOnOpenPort(*port, env, portName, error);
  port.reset();
  return answer;
}

std::string StatusTypeName(const StatusAnswer& answer) {
  return answer.status ? ShownBoardText(answer.status->typeName) : "????";
}

std::string StatusFileTypeName(const StatusAnswer& answer) {
  return answer.status ? Latin1ToUtf8(answer.status->typeName) : "unknown";
}

std::string RejectedReplyText(const StatusAnswer& answer) {
  if (answer.status) return {};
  if (answer.reply.empty()) return "no board answered the status query";
  return "the status reply was not understood: \"" + ShownBoardText(answer.reply) + "\"";
}

}  // namespace doraviz
