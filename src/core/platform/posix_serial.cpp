#include "platform/port_list.h"
#include "platform/posix_port.h"
#include "platform/system_serial.h"

namespace doraviz {

namespace {

// Ports are device paths (/dev/ttyUSB0, or a virtual port's symlink) and are never rewritten.
class PosixSerialSystem final : public SerialSystem {
 public:
  bool listPorts(std::vector<std::string>& names) override {
    names.clear();
    return ListSystemPorts(names);
  }
  PortHandle open(const std::string& name, std::string* error) override {
    return PosixPort::Open(name, error);
  }
  bool usesWindowsPortNames() const override { return false; }
};

}  // namespace

std::unique_ptr<SerialSystem> MakeSystemSerial() {
  return std::make_unique<PosixSerialSystem>();
}

}  // namespace doraviz
