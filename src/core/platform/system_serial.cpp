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
  PortHandle open(const std::string& name, const StopRequest& stop, std::string* error) override {
    return OpenSystemPort(name, stop, error);
  }
  bool usesWindowsPortNames() const override { return kListsWindowsPortNames; }
  bool isSystemConsole(const std::string& name) const override { return IsSystemConsole(name); }
  std::vector<PortIdentity> identifyPorts(const std::vector<std::string>& names) const override {
    return IdentifySystemPorts(names);
  }
};

}  // namespace

std::unique_ptr<SerialSystem> MakeSystemSerial() {
  return std::make_unique<SystemSerialSystem>();
}

}  // namespace doraviz
