// How a window's rows of ports follow the system's list: which are gone, which arrived, and a
// second name of a port already shown that is no new port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/link/port_list_changes.h"

namespace doraviz {
namespace {

PortIdentity Port(const std::string& name, const std::string& device) {
  PortIdentity port = NameOnlyIdentity(name);
  port.device = device;
  return port;
}

struct ChangesCase {
  const char* name;
  std::vector<PortIdentity> shown;
  std::vector<PortIdentity> listed;
  std::vector<size_t> gone;
  std::vector<std::string> arrived;
};

TEST(ComparePortList, GoneAndArrivedPorts) {
  const PortIdentity usb0 = Port("/dev/ttyUSB0", "c188:0");
  const PortIdentity usb1 = Port("/dev/ttyUSB1", "c188:1");
  const PortIdentity board = Port("/run/user/1000/doraviz/ports/board", "c136:3");
  const ChangesCase cases[] = {
      {"Unchanged", {usb0, board}, {usb0, board}, {}, {}},
      {"OneArrives", {usb0}, {usb0, usb1}, {}, {"/dev/ttyUSB1"}},
      {"OneGoes", {usb0, usb1}, {usb1}, {0}, {}},
      {"AllGo", {usb0, board}, {}, {0, 1}, {}},
      {"AnArrivalBeforeTheShown", {usb1}, {usb0, usb1, board}, {}, {"/dev/ttyUSB0", board.port}},
      // A virtual port made anew for another pseudo-terminal is another board.
      {"SameNameOtherDevice", {board}, {Port(board.port, "c136:7")}, {0}, {board.port}},
      // udev's by-id name, or a virtual port to a device shown, is that device.
      {"SecondNameOfAShownDevice",
       {usb0},
       {Port("/dev/serial/by-id/usb-FTDI-if00-port0", "c188:0"), usb0},
       {},
       {}},
      // Two new names of one new device arrive once, under the first.
      {"TwoNamesOfANewDevice",
       {},
       {Port("/run/user/1000/doraviz/ports/alias", "c188:1"), usb1},
       {},
       {"/run/user/1000/doraviz/ports/alias"}},
      // A device that cannot be told is known by its name alone.
      {"UnknownDevices", {Port("COM3", "")}, {Port("COM3", ""), Port("COM4", "")}, {}, {"COM4"}},
  };
  for (const ChangesCase& c : cases) {
    const PortListChanges changes = ComparePortList(c.shown, c.listed);
    EXPECT_EQ(changes.gone, c.gone) << c.name;
    EXPECT_EQ(PortNames(changes.arrived), c.arrived) << c.name;
  }
}

}  // namespace
}  // namespace doraviz
