#include "core/platform/system_serial.h"

#include "core/platform/port_list.h"

namespace doraviz {

namespace {

// The ports as the operating system lists them, opened by its own backend.
class SystemSerialSystem final : public SerialSystem {
 public:
  bool listPorts(std::vector<std::string>& names) override {
    names.clear();
    return ListSystemPorts(names);
  }
  PortHandle open(const std::string& name, std::string* error) override {
    return OpenSystemPort(name, error);
  }
  // Windows names its ports COM3 and opens COM10 and above as \\.\COM10; elsewhere a port is its
  // device path (/dev/ttyUSB0, or a virtual port's symlink) and is never rewritten.
  bool usesWindowsPortNames() const override {
#if defined(_WIN32)
    return true;
#else
    return false;
#endif
  }
};

}  // namespace

std::unique_ptr<SerialSystem> MakeSystemSerial() {
  return std::make_unique<SystemSerialSystem>();
}

}  // namespace doraviz
