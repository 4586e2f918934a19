#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace doraviz {

// The USB adapter behind a port, as the system describes it.
struct UsbAdapter {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string manufacturer;  // "FTDI"; empty when the device gives none
  std::string product;       // "FT232R USB UART"
  std::string serialNumber;  // "A50285BI"; empty when the device has none
  // Which of the adapter's interfaces the port is, where it has several (a dual adapter gives
  // both its ports one serial number); empty when the system does not say.
  std::optional<int> interfaceNumber;
};

// What the system knows of the device behind one listed port. A pseudo-terminal, an on-board UART
// or a virtual port to one of them has no adapter and no description: only its name and device.
struct PortIdentity {
  std::string port;  // the name as listed: /dev/ttyUSB0, a virtual port, COM3
  // The same for every name of one device (a virtual port and the device it leads to, a by-id
  // name beside the device): on POSIX its device number. Empty when the device cannot be told,
  // and then the name is never taken for another.
  std::string device;
  // The system's own words for the device: the friendly name on Windows ("USB Serial Port
  // (COM3)"), the adapter's manufacturer and product on Linux. Empty when it has none.
  std::string description;
  std::optional<UsbAdapter> usb;
  // The stable name the system gives the device, whichever socket it is in:
  // /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 on Linux; empty elsewhere.
  std::string byIdName;
};

// A port's identity with nothing known of its device but its name.
PortIdentity NameOnlyIdentity(const std::string& port);

// The short name of a port, as a person reads it and as its files are named: the last part of its
// path (ttyUSB0, the virtual port's own name), or the Windows name without the device-path prefix
// (COM10). A name that ends in a separator has no last part and is its own short name.
std::string ShortPortName(const std::string& port);

// The name a port list shows a person: the short name, and where ports have Windows names the
// friendly name beside it, less its own "(COM3)": "COM3 - USB Serial Port".
std::string PortListName(const PortIdentity& identity, bool windowsNames);

// What tells one adapter from another, for a column: its serial number, or else the description;
// empty when neither is known.
std::string AdapterText(const PortIdentity& identity);

// A USB adapter's vendor and product ids as the system's tools write them: "0403:6001".
std::string UsbIdsText(const UsbAdapter& usb);

// All that is known of a port's adapter, for a tooltip: "FTDI FT232R USB UART, 0403:6001, serial
// A50285BI"; empty when nothing is.
std::string AdapterDetail(const PortIdentity& identity);

// The ports with one name per device, in their order: a name whose device an earlier name already
// leads to is left out. Names whose device is not known are all kept.
std::vector<PortIdentity> OneNamePerDevice(std::vector<PortIdentity> ports);

// The names of `ports`, in their order.
std::vector<std::string> PortNames(const std::vector<PortIdentity>& ports);

}  // namespace doraviz
