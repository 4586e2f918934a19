#include "platform/port_list.h"
#include "platform/system_serial.h"
#include "platform/win32_port.h"

namespace doraviz {

namespace {

// Ports are the names the registry lists (COM3); COM10 and above are opened as \\.\COM10.
class Win32SerialSystem final : public SerialSystem {
 public:
  bool listPorts(std::vector<std::string>& names) override {
    names.clear();
    return ListSystemPorts(names);
  }
  PortHandle open(const std::string& name, std::string* error) override {
    return OpenWin32Port(name, error);
  }
  bool usesWindowsPortNames() const override { return true; }
};

}  // namespace

std::unique_ptr<SerialSystem> MakeSystemSerial() {
  return std::make_unique<Win32SerialSystem>();
}

}  // namespace doraviz
