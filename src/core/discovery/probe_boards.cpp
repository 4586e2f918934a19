#include "discovery/probe_boards.h"

#include <array>

#include "link/board_commands.h"
#include "link/serial_link.h"

namespace doraviz {

std::vector<std::string> g_foundBoards;

namespace {

constexpr uint32_t kProbeReplySize = 32;

// Sends the probe on an open port and judges the first byte of the answer.
bool BoardAnswers(Port& port) {
  std::array<uint8_t, kProbeReplySize> reply{};
  uint32_t written = 0;
  if (!port.write(std::string(board::kProbe), written)) return false;

  uint32_t received = 0;
  if (!port.read(reply.data(), kProbeReplySize, received) || received == 0) return false;
  if (reply[0] == 'e') return true;
  if (reply[0] == '%') {
    // The rest of a '%' answer is taken off the line and not looked at; the board is there.
    port.read(reply.data(), kProbeReplySize, received);
    return true;
  }
  return false;
}

}  // namespace

void ProbeBoards(Environment& env, std::string& log, std::vector<std::string>& found) {
  std::vector<std::string> ports;
  EnumerateSerialPorts(env.serial, ports);  // an unreadable list probes nothing
  for (const std::string& listed : ports) {
    std::string name = listed;  // the open may rewrite it into its device-path form
    log += "Trying " + listed;
    PortHandle port = OpenBoardPort(env.serial, name);
    if (!port) {
      log += "(err)";
    } else if (BoardAnswers(*port)) {
      log += "...Found!";
      found.push_back(name);
    } else {
      log += "...";
    }
    port.reset();  // closed before the next port is opened
    log += "\r\n";
  }
}

}  // namespace doraviz
