// What Linux tells of a port's device: read from a sysfs and /dev tree built as the kernel and udev
// build theirs, for a USB serial adapter, a CDC-ACM modem, a dual adapter and an on-board UART,
// and the device numbers of real pseudo-terminals behind their links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/port_identity_linux.h"
#include "support/pty_fixture.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using test::ScratchFolder;
namespace fs = std::filesystem;

// A tree with /dev, /sys/devices, /sys/class/tty and /dev/serial/by-id as a machine with four
// serial devices has them. Attributes end in a line feed, as sysfs writes them.
class DeviceTree {
 public:
  DeviceTree() {
    const std::string usb = "sys/devices/pci0000:00/0000:00:14.0/usb1";
    // An FTDI adapter: its terminal hangs from the driver's port below the interface.
    usbDevice(usb + "/1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI");
    attribute(usb + "/1-2/1-2:1.0/bInterfaceNumber", "00");
    terminal("ttyUSB0", usb + "/1-2/1-2:1.0/ttyUSB0", "188:0");
    byId("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
    // A CDC-ACM board: the terminal's device is the interface itself; no product string.
    usbDevice(usb + "/1-3", "2341", "0043", "Arduino (www.arduino.cc)", std::nullopt,
              "85036313130351F0B0A1");
    attribute(usb + "/1-3/1-3:1.0/bInterfaceNumber", "00");
    terminal("ttyACM0", usb + "/1-3/1-3:1.0", "166:0");
    byId("usb-Arduino__www.arduino.cc__0043_85036313130351F0B0A1-if00", "ttyACM0");
    // The second port of a dual adapter, behind a hub; no serial number, so udev names it by
    // path only (no by-id name).
    attribute(usb + "/1-4/idVendor", "05e3");  // the hub
    attribute(usb + "/1-4/idProduct", "0608");
    usbDevice(usb + "/1-4/1-4.1", "0403", "6010", std::nullopt, "Dual RS232-HS", std::nullopt);
    attribute(usb + "/1-4/1-4.1/1-4.1:1.1/bInterfaceNumber", "01");
    terminal("ttyUSB1", usb + "/1-4/1-4.1/1-4.1:1.1/ttyUSB1", "188:1");
    // An on-board UART: a platform device, with ids of another kind.
    attribute("sys/devices/pnp0/00:04/id", "PNP0501");
    attribute("sys/devices/pnp0/00:04/vendor", "0x8086");
    terminal("ttyS0", "sys/devices/pnp0/00:04", "4:64");
    // A terminal of the kernel's without a device (a virtual console).
    fs::create_directories(path("sys/devices/virtual/tty/tty1"));
    fs::create_directory_symlink("../../devices/virtual/tty/tty1", path("sys/class/tty/tty1"));
    file("dev/tty1");
    // A pseudo-terminal, and the virtual ports that lead to it and to the FTDI adapter.
    file("dev/pts/3");
    fs::create_directories(path("ports"));
    fs::create_symlink(path("dev/pts/3"), path("ports/sim-board"));
    fs::create_symlink(path("dev/ttyUSB0"), path("ports/field-board"));
  }

  std::string path(const std::string& relative) const { return root_.file(relative); }
  LinuxDeviceRoots roots() const {
    return {path("dev"), path("sys/class/tty"), path("dev/serial/by-id")};
  }

 private:
  void file(const std::string& relative) {
    fs::create_directories(fs::path(path(relative)).parent_path());
    test::WriteBytes(path(relative), "");
  }
  void attribute(const std::string& relative, const std::string& value) {
    fs::create_directories(fs::path(path(relative)).parent_path());
    test::WriteBytes(path(relative), value + "\n");
  }
  void usbDevice(const std::string& dir, const std::string& vendor, const std::string& product,
                 const std::optional<std::string>& manufacturer,
                 const std::optional<std::string>& productName,
                 const std::optional<std::string>& serial) {
    attribute(dir + "/idVendor", vendor);
    attribute(dir + "/idProduct", product);
    if (manufacturer) attribute(dir + "/manufacturer", *manufacturer);
    if (productName) attribute(dir + "/product", *productName);
    if (serial) attribute(dir + "/serial", *serial);
  }
  // The terminal `name` of `device`: its class directory under the device, the class link to it,
  // its device link back up, and its node in /dev.
  void terminal(const std::string& name, const std::string& device, const std::string& number) {
    const std::string tty = device + "/tty/" + name;
    attribute(tty + "/dev", number);
    fs::create_directory_symlink("../..", path(tty + "/device"));
    fs::create_directories(path("sys/class/tty"));
    fs::create_directory_symlink(fs::relative(path(tty), path("sys/class/tty")),
                                 path("sys/class/tty/" + name));
    file("dev/" + name);
  }
  void byId(const std::string& name, const std::string& device) {
    fs::create_directories(path("dev/serial/by-id"));
    fs::create_symlink("../../" + device, path("dev/serial/by-id/" + name));
  }

  ScratchFolder root_;
};

struct Expected {
  const char* port;  // in the tree
  std::optional<UsbAdapter> usb;
  std::string description;
  std::string byId;  // in the tree; empty for none
};

UsbAdapter Usb(uint16_t vendor, uint16_t product, std::string manufacturer, std::string name,
               std::string serial, std::optional<int> interface) {
  return {vendor, product, std::move(manufacturer), std::move(name), std::move(serial), interface};
}

TEST(LinuxPortIdentity, ReadsTheUsbDeviceAboveEachTerminal) {
  const DeviceTree tree;
  const std::vector<Expected> expected = {
      {"dev/ttyUSB0", Usb(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A50285BI", 0),
       "FTDI FT232R USB UART", "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
      {"dev/ttyACM0",
       Usb(0x2341, 0x0043, "Arduino (www.arduino.cc)", "", "85036313130351F0B0A1", 0),
       "Arduino (www.arduino.cc)",
       "dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_85036313130351F0B0A1-if00"},
      // The adapter, not the hub above it.
      {"dev/ttyUSB1", Usb(0x0403, 0x6010, "", "Dual RS232-HS", "", 1), "Dual RS232-HS", ""},
      {"dev/ttyS0", std::nullopt, "", ""},
      {"dev/tty1", std::nullopt, "", ""},
      // A virtual port is its device's: the adapter's when it leads to one.
      {"ports/field-board", Usb(0x0403, 0x6001, "FTDI", "FT232R USB UART", "A50285BI", 0),
       "FTDI FT232R USB UART", "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
      {"ports/sim-board", std::nullopt, "", ""},
      {"dev/ttyUSB9", std::nullopt, "", ""},  // gone since it was listed
  };
  std::vector<std::string> ports;
  for (const Expected& e : expected) ports.push_back(tree.path(e.port));

  const std::vector<PortIdentity> identities = ReadLinuxPortIdentities(ports, tree.roots());

  ASSERT_EQ(identities.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    const PortIdentity& got = identities[i];
    SCOPED_TRACE(e.port);
    EXPECT_EQ(got.port, ports[i]);
    EXPECT_EQ(got.description, e.description);
    EXPECT_EQ(got.byIdName, e.byId.empty() ? "" : tree.path(e.byId));
    ASSERT_EQ(got.usb.has_value(), e.usb.has_value());
    if (!e.usb) continue;
    EXPECT_EQ(got.usb->vendorId, e.usb->vendorId);
    EXPECT_EQ(got.usb->productId, e.usb->productId);
    EXPECT_EQ(got.usb->manufacturer, e.usb->manufacturer);
    EXPECT_EQ(got.usb->product, e.usb->product);
    EXPECT_EQ(got.usb->serialNumber, e.usb->serialNumber);
    EXPECT_EQ(got.usb->interfaceNumber, e.usb->interfaceNumber);
  }
  // A name and the virtual port that leads to it are one device; a vanished name is none.
  EXPECT_EQ(identities[5].device, identities[0].device);
  EXPECT_NE(identities[0].device, identities[1].device);
  EXPECT_EQ(identities[7].device, "");
}

// Without udev's folder (no USB serial device plugged in) and with ids that are no numbers, a
// port is still read, with what can be had.
TEST(LinuxPortIdentity, MissingPartsOfTheTreeLeaveTheRestKnown) {
  const DeviceTree tree;
  fs::remove_all(tree.path("dev/serial"));
  test::WriteBytes(tree.path("sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/idVendor"), "zz\n");

  const std::vector<PortIdentity> identities =
      ReadLinuxPortIdentities({tree.path("dev/ttyUSB0"), tree.path("dev/ttyACM0")}, tree.roots());

  ASSERT_EQ(identities.size(), 2u);
  ASSERT_TRUE(identities[0].usb);
  EXPECT_EQ(identities[0].usb->serialNumber, "A50285BI");
  EXPECT_EQ(identities[0].byIdName, "");
  EXPECT_FALSE(identities[1].usb);
}

// The device of a real terminal is its device number, whichever link names it: two virtual ports
// of one pseudo-terminal are one device, another pseudo-terminal is another.
TEST(LinuxPortIdentity, LinksToOneTerminalShareItsDevice) {
  test::TestPty first, second;
  ASSERT_TRUE(first.ok() && second.ok());
  ScratchFolder links;
  ASSERT_EQ(symlink(first.path().c_str(), links.file("a").c_str()), 0);
  ASSERT_EQ(symlink(links.file("a").c_str(), links.file("b").c_str()), 0);  // a link to a link

  const std::vector<PortIdentity> identities = ReadLinuxPortIdentities(
      {links.file("a"), links.file("b"), first.path(), second.path()}, LinuxDeviceRoots{});

  ASSERT_EQ(identities.size(), 4u);
  struct stat info {};
  ASSERT_EQ(stat(first.path().c_str(), &info), 0);
  EXPECT_EQ(identities[0].device,
            "c" + std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)));
  EXPECT_EQ(identities[1].device, identities[0].device);
  EXPECT_EQ(identities[2].device, identities[0].device);
  EXPECT_NE(identities[3].device, identities[0].device);
  for (const PortIdentity& identity : identities) EXPECT_FALSE(identity.usb) << identity.port;
  EXPECT_EQ(PortNames(OneNamePerDevice(identities)),
            (std::vector<std::string>{links.file("a"), second.path()}));
}

}  // namespace
}  // namespace doraviz
