#pragma once

#include <string>

namespace doraviz {

// What the operator is told when the port they chose for an action cannot be opened: the port, why
// in words and what to do, from `error` as the open gave it ("ttyUSB0: the port is in use by
// another program"):
//   "ttyUSB0 is in use by another program. Close the program that holds it, then try again."
//   "ttyUSB0 is no longer there (unplugged?). Plug the board in and press Find... again."
//   "ttyUSB0: permission denied (the port belongs to the group dialout: ...)."
// Any other cause is told as the open gave it, with the advice to check the board and its cable.
// A port opened under its device-path form (\\.\COM10) is named as the port list names it.
std::string PortOpenFailureText(const std::string& port, const std::string& error);

// What the operator is told when an action needs a board and none has been found yet.
inline constexpr const char* kNoBoardFoundText =
    "No board has been found yet. Press Find... first: it lists the ports where a board answers.";

}  // namespace doraviz
