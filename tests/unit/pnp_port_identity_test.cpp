// What Windows tells of a COM port's device, from the Plug and Play answers a machine gives: a
// made-up list of the ports class stands in for the system's, on every platform.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/platform/pnp_port_identity.h"

namespace doraviz {
namespace {

// The ports class of a machine with an FTDI adapter, both ports of a dual FTDI adapter, a CDC-ACM
// board alone and as one function of a composite device, an adapter without a serial number, an
// on-board UART and a virtual port pair's driver.
const std::vector<PnpPort> kMachine = {
    {"COM3",
     "USB Serial Port (COM3)",
     "FTDI",
     {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "USB\\VID_0403&PID_6001\\A50285BI",
      "USB\\ROOT_HUB30\\4&1B0F6C3B&0&0",
      "PCI\\VEN_8086&DEV_A36D&SUBSYS_00000000&REV_10\\3&11583659&0&A0"}},
    {"COM11",
     "USB Serial Port (COM11)",
     "FTDI",
     {"FTDIBUS\\VID_0403+PID_6010+FT1234ZB\\0000",
      "USB\\VID_0403&PID_6010&MI_01\\6&2A1B3C4D&0&0001", "USB\\VID_0403&PID_6010\\FT1234Z",
      "USB\\ROOT_HUB30\\4&1B0F6C3B&0&0"}},
    {"COM4",
     "USB Serial Device (COM4)",
     "Microsoft",
     {"USB\\VID_2341&PID_0043\\85036313130351F0B0A1", "USB\\ROOT_HUB30\\4&1B0F6C3B&0&0"}},
    {"COM5",
     "USB Serial Device (COM5)",
     "Microsoft",
     {"USB\\VID_2E8A&PID_000A&MI_00\\7&1F0E2B3&0&0000",
      "USB\\VID_2E8A&PID_000A\\E660583883724A2F"}},
    {"COM6",
     "USB-SERIAL CH340 (COM6)",
     "wch.cn",
     {"usb\\vid_1a86&pid_7523\\5&2C3F1A0B&0&2", "USB\\ROOT_HUB30\\4&1B0F6C3B&0&0"}},
    {"COM1",
     "Communications Port (COM1)",
     "(Standard port types)",
     {"ACPI\\PNP0501\\0", "ACPI\\PNP0A08\\0", "ROOT\\ACPI_HAL\\0000"}},
    {"CNCA0",
     "com0com - serial port emulator CNCA0 (CNCA0)",
     "Vyacheslav Frolov",
     {"COM0COM\\PORT\\CNCA0", "ROOT\\COM0COM\\0000"}},
};

struct PnpCase {
  const char* port;  // as SERIALCOMM lists it, or in its device-path form
  std::string description;
  std::optional<UsbAdapter> usb;
};

UsbAdapter Usb(uint16_t vendor, uint16_t product, std::string maker, std::string serial,
               std::optional<int> interface = std::nullopt) {
  return {vendor, product, std::move(maker), "", std::move(serial), interface};
}

TEST(PnpPortIdentity, ReadsTheUsbDeviceAmongEachPortsInstanceIds) {
  const std::vector<PnpCase> cases = {
      // The driver's own bus below the USB device is passed over.
      {"COM3", "USB Serial Port (COM3)", Usb(0x0403, 0x6001, "FTDI", "A50285BI")},
      // One function of a composite device: its interface, and the device's serial number.
      {"\\\\.\\COM11", "USB Serial Port (COM11)", Usb(0x0403, 0x6010, "FTDI", "FT1234Z", 1)},
      {"COM4", "USB Serial Device (COM4)",
       Usb(0x2341, 0x0043, "Microsoft", "85036313130351F0B0A1")},
      {"COM5", "USB Serial Device (COM5)", Usb(0x2E8A, 0x000A, "Microsoft", "E660583883724A2F", 0)},
      // No serial number: Windows made the last part up.
      {"com6", "USB-SERIAL CH340 (COM6)", Usb(0x1A86, 0x7523, "wch.cn", "")},
      {"COM1", "Communications Port (COM1)", std::nullopt},
      {"CNCA0", "com0com - serial port emulator CNCA0 (CNCA0)", std::nullopt},
      {"COM9", "", std::nullopt},  // listed by SERIALCOMM, unknown to Plug and Play
  };
  std::vector<std::string> ports;
  for (const PnpCase& c : cases) ports.push_back(c.port);

  const std::vector<PortIdentity> identities = IdentitiesFromPnp(ports, kMachine);

  ASSERT_EQ(identities.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const PnpCase& c = cases[i];
    const PortIdentity& got = identities[i];
    SCOPED_TRACE(c.port);
    EXPECT_EQ(got.port, c.port);
    EXPECT_EQ(got.description, c.description);
    EXPECT_EQ(got.byIdName, "");
    ASSERT_EQ(got.usb.has_value(), c.usb.has_value());
    if (!c.usb) continue;
    EXPECT_EQ(got.usb->vendorId, c.usb->vendorId);
    EXPECT_EQ(got.usb->productId, c.usb->productId);
    EXPECT_EQ(got.usb->manufacturer, c.usb->manufacturer);
    EXPECT_EQ(got.usb->serialNumber, c.usb->serialNumber);
    EXPECT_EQ(got.usb->interfaceNumber, c.usb->interfaceNumber);
  }
}

// A COM name and its device-path form are one port; two COM ports are two.
TEST(PnpPortIdentity, ACOMNameInEitherFormIsOneDevice) {
  const std::vector<PortIdentity> identities =
      IdentitiesFromPnp({"COM10", "\\\\.\\COM10", "com10", "COM1"}, {});
  ASSERT_EQ(identities.size(), 4u);
  EXPECT_EQ(PortNames(OneNamePerDevice(identities)), (std::vector<std::string>{"COM10", "COM1"}));
  for (const PortIdentity& identity : identities) EXPECT_FALSE(identity.usb);
}

// Instance ids that only look like a USB device's give no adapter.
TEST(PnpPortIdentity, MalformedUsbIdsGiveNoAdapter) {
  const std::vector<PnpPort> odd = {
      {"COM7", "", "", {"USB\\VID_0403\\A1"}},                // no product id
      {"COM8", "", "", {"USB\\VID_04031&PID_6001\\A1"}},      // five digits
      {"COM12", "", "", {"USB\\VID_XYZW&PID_6001\\A1"}},      // no number
      {"COM13", "", "", {"USBSTOR\\VID_0403&PID_6001\\A1"}},  // another bus
      {"COM14", "", "", {"USB\\VID_0403&PID_6001"}},          // no instance part
  };
  for (const PortIdentity& identity :
       IdentitiesFromPnp({"COM7", "COM8", "COM12", "COM13", "COM14"}, odd))
    EXPECT_FALSE(identity.usb) << identity.port;
}

}  // namespace
}  // namespace doraviz
