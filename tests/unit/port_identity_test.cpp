// How a port is named to a person from what the system knows of it: the port list's entry, the
// adapter's column and its tooltip, whatever of the identity is missing.
#include <gtest/gtest.h>

#include <string>

#include "core/link/port_identity.h"

namespace doraviz {
namespace {

PortIdentity Port(const std::string& name, const std::string& description, const char* serial) {
  PortIdentity port = NameOnlyIdentity(name);
  port.description = description;
  if (serial) {
    port.usb.emplace();
    port.usb->vendorId = 0x0403;
    port.usb->productId = 0x6001;
    port.usb->serialNumber = serial;
  }
  return port;
}

struct NamingCase {
  PortIdentity port;
  bool windowsNames;
  std::string listName, adapter, detail;
};

TEST(PortIdentityNames, ListEntryAdapterAndDetail) {
  const NamingCase cases[] = {
      {Port("/dev/ttyUSB0", "FTDI FT232R USB UART", "A50285BI"), false, "ttyUSB0", "A50285BI",
       "FTDI FT232R USB UART, 0403:6001, serial A50285BI"},
      // A virtual port reads as its own name; nothing known of its device.
      {Port("/run/user/1000/doraviz/ports/field-board", "", nullptr), false, "field-board", "", ""},
      // An adapter without a serial number is told by its description.
      {Port("/dev/ttyACM0", "Arduino Uno", ""), false, "ttyACM0", "Arduino Uno",
       "Arduino Uno, 0403:6001"},
      {Port("COM3", "USB Serial Port (COM3)", "A50285BI"), true, "COM3 - USB Serial Port",
       "A50285BI", "USB Serial Port (COM3), 0403:6001, serial A50285BI"},
      {Port("\\\\.\\COM10", "USB Serial Port (COM10)", ""), true, "COM10 - USB Serial Port",
       "USB Serial Port (COM10)", "USB Serial Port (COM10), 0403:6001"},
      // A friendly name that does not end in the port's own name is shown whole.
      {Port("COM4", "Bluetooth link (COM40)", nullptr), true, "COM4 - Bluetooth link (COM40)",
       "Bluetooth link (COM40)", "Bluetooth link (COM40)"},
      {Port("COM1", "", nullptr), true, "COM1", "", ""},
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.port.port);
    EXPECT_EQ(PortListName(c.port, c.windowsNames), c.listName);
    EXPECT_EQ(AdapterText(c.port), c.adapter);
    EXPECT_EQ(AdapterDetail(c.port), c.detail);
  }
}

// The first name of each device is kept, in list order; names of no known device all stay.
TEST(PortIdentityNames, OneNamePerDeviceKeepsTheFirst) {
  auto Named = [](const char* name, const char* device) {
    PortIdentity port = NameOnlyIdentity(name);
    port.device = device;
    return port;
  };
  EXPECT_EQ(
      PortNames(OneNamePerDevice({Named("a", "c4:64"), Named("b", ""), Named("c", "c4:64"),
                                  Named("d", ""), Named("e", "c188:0"), Named("f", "c188:0")})),
      (std::vector<std::string>{"a", "b", "d", "e"}));
}

}  // namespace
}  // namespace doraviz
