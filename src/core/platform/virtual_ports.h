#pragma once

#include <string>
#include <vector>

namespace doraviz {

// Virtual ports: pseudo-terminals (the simulated board, a socat bridge to a board on the network)
// published as symlinks in a per-user directory, so that they are listed beside the real ports.
//
// $XDG_RUNTIME_DIR/doraviz/ports, or /tmp/doraviz-<uid>/ports where that variable is unset.
std::string VirtualPortsDirectory();

// Creates the directory (and its parent) for the current user only, when missing. False, with the
// reason in `error`, when it cannot be made or is not safe to use.
bool MakeVirtualPortsDirectory(std::string* error);

// The symlinks in the directory that point at a character device, sorted by name; hidden names
// (a leading dot) are skipped. A directory that
// another user could write to is ignored: its links could lead anywhere.
std::vector<std::string> ListVirtualPorts();

}  // namespace doraviz
