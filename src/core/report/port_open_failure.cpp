#include "core/report/port_open_failure.h"

namespace doraviz {

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

}  // namespace

std::string PortOpenFailureText(const std::string& opened, const std::string& error) {
  // The port as the operator's list names it, not in the device-path form it was opened under.
  const std::string devicePath = "\\\\.\\";
  const std::string port =
      StartsWith(opened, devicePath) ? opened.substr(devicePath.size()) : opened;
  // The reasons as the ports word them, after the name they put in front.
  std::string reason = error;
  for (const std::string& named : {port + ": ", devicePath + port + ": "})
    if (StartsWith(reason, named)) reason.erase(0, named.size());
  if (reason == "the port is in use by another program")
    return port + " is in use by another program. Close the program that holds it, then try again.";
  if (reason == "no such port")
    return port + " is no longer there (unplugged?). Plug the board in and press Find... again.";
  // The permission's reason names the group and how to join it.
  if (StartsWith(reason, "permission denied")) return port + ": " + reason + ".";
  if (reason.empty()) reason = "the reason is unknown";
  return port + " cannot be opened: " + reason +
         ". Check the board and its cable, then press Find... again.";
}

}  // namespace doraviz
