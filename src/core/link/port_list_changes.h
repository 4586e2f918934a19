#pragma once

#include <cstddef>
#include <vector>

#include "core/link/port_identity.h"

namespace doraviz {

// How the system's port list differs from the ports a window shows.
struct PortListChanges {
  // The indexes, into the ports shown, of those no longer listed, or whose name now leads to
  // another device (a virtual port made anew for another pseudo-terminal).
  std::vector<size_t> gone;
  // The listed ports that no port shown stands for, in list order, one name per device.
  std::vector<PortIdentity> arrived;
};

// Compares the ports a window shows (those still plugged in) with the `listed` ones, identified
// (SerialSystem::identifyPorts). A listed name whose device a port shown leads to is that port,
// not a new one.
PortListChanges ComparePortList(const std::vector<PortIdentity>& shown,
                                const std::vector<PortIdentity>& listed);

}  // namespace doraviz
