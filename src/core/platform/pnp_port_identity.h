#pragma once

#include <string>
#include <vector>

#include "core/link/port_identity.h"

namespace doraviz {

// One device of the system's ports class as Windows Plug and Play describes it
// (win32_pnp_ports.cpp reads them; tests make them up).
struct PnpPort {
  std::string portName;      // "COM3": the PortName value of the device's own key
  std::string friendlyName;  // "USB Serial Port (COM3)"; empty when it has none
  std::string manufacturer;  // "FTDI": the maker its driver names; empty when none
  // Its device instance id, then those of the devices above it, nearest first:
  // "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000", "USB\VID_0403&PID_6001\A50285BI", ...
  std::vector<std::string> instanceIds;
};

// The ports class as Plug and Play lists it now: nothing when it cannot be read. Windows only.
std::vector<PnpPort> ListPnpPorts();

// The identity of each of `ports` (COM3, or \\.\COM10), in their order, from what Plug and Play
// lists. A port it lists gets its friendly name as description; one with a USB device among its
// instance ids gets that device's vendor and product ids, its interface number when the port is
// one function of a composite device (&MI_01), and its serial number, unless Windows made up the
// instance id's last part for a device that reports none. A port it does not list has only its
// name.
std::vector<PortIdentity> IdentitiesFromPnp(const std::vector<std::string>& ports,
                                            const std::vector<PnpPort>& pnp);

}  // namespace doraviz
