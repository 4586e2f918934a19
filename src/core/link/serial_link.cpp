#include "core/link/serial_link.h"

#include "core/link/stoppable_port.h"
#include "core/text/byte_text.h"

namespace doraviz {

void ApplyDevicePathRule(std::string& name) {
  // Counted in characters: a name is UTF-8 here, but the rule is about the system's wide names.
  if (Utf8Length(name) > 4 && name.front() != '\\') name = "\\\\.\\" + name;
}

PortHandle OpenBoardPort(Environment& env, std::string& name, std::string* error) {
  if (env.serial.usesWindowsPortNames()) ApplyDevicePathRule(name);
  if (name.empty()) {
    if (error) *error = "no port name given";
    return nullptr;
  }
  if (env.stop.requested()) {
    if (error) *error = name + ": interrupted";
    return nullptr;
  }
  PortHandle port = ObeyingStop(env.serial.open(name, env.stop, error), env.stop);
  if (!port) return nullptr;

  port->setTimeouts(kDefaultTimeouts);  // its outcome does not stop the open

  // The board's link: 115200 baud, 8 data bits, no parity, one stop bit, no flow control, DTR off.
  if (!port->applyLinkSettings(LinkSettings{.baudRate = kBoardBaudRate})) {
    if (error) *error = "the link settings cannot be applied to " + name;
    return nullptr;
  }
  return port;
}

bool EnumerateSerialPorts(SerialSystem& serial, std::vector<std::string>& list) {
  list.clear();
  return serial.listPorts(list);
}

}  // namespace doraviz
