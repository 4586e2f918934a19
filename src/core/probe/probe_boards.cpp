#include "core/probe/probe_boards.h"

#include <array>

#include "core/link/serial_link.h"
#include "core/protocol/board_commands.h"
#include "core/protocol/board_exchange.h"

namespace doraviz {

namespace {

// Sends the probe on an open port and judges the first byte of the answer: 'e', or '%' and more.
bool BoardAnswers(BoardExchange exchange) {
  std::array<uint8_t, board::kProbeReplySize> reply;
  if (!exchange.send(board::kProbe)) return false;
  if (!exchange.receiveSome(reply)) return false;
  if (reply[0] == 'e') return true;
  if (reply[0] == '%') {
    // The rest of a '%' answer is taken off the line and not looked at; the board is there.
    (void)exchange.receive(reply);
    return true;
  }
  return false;
}

}  // namespace

PortProbe ProbePort(Environment& env, const std::string& listed) {
  // A server's serial console would be reconfigured and have "a#" typed into it.
  if (env.serial.isSystemConsole(listed)) return {ProbeOutcome::Skipped, {}, {}};
  std::string name = listed;  // the open may rewrite it into its device-path form
  std::string error;
  PortHandle port = OpenBoardPort(env, name, &error);
  if (!port) {
    // The reason without the name in front of it, which the caller shows its own way.
    const std::string named = name + ": ";
    if (error.rfind(named, 0) == 0) error.erase(0, named.size());
    return {ProbeOutcome::CannotOpen, {}, error};
  }
  if (!BoardAnswers(BoardExchange(*port, env.clock, nullptr, &env.stop)))
    return {ProbeOutcome::NoBoard, {}, {}};
  return {ProbeOutcome::Found, name, {}};
}

std::string ProbeLogLine(const std::string& listed, ProbeOutcome outcome) {
  const char* text = "...";
  switch (outcome) {
    case ProbeOutcome::CannotOpen:
      text = "(err)";
      break;
    case ProbeOutcome::Found:
      text = "...Found!";
      break;
    case ProbeOutcome::Skipped:
      text = "(skipped: system console)";
      break;
    case ProbeOutcome::NoBoard:
      break;
  }
  return "Trying " + listed + text + "\r\n";
}

void ProbeBoards(Environment& env, std::string& log, std::vector<std::string>& found) {
  std::vector<std::string> ports;
  EnumerateSerialPorts(env.serial, ports);  // an unreadable list probes nothing
  for (const std::string& listed : ports) {
    // Each port is closed again before the next one is opened.
    const PortProbe probe = ProbePort(env, listed);
    log += ProbeLogLine(listed, probe.outcome);
    if (probe.outcome == ProbeOutcome::Found) found.push_back(probe.openedName);
  }
}

}  // namespace doraviz
