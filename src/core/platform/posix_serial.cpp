#include "platform/system_serial.h"

namespace doraviz {

namespace {
// Placeholder until the POSIX backend lands: lists nothing and opens nothing.
class NoSerial final : public SerialSystem {
 public:
  bool listPorts(std::vector<std::string>& names) override {
    names.clear();
    return true;
  }
  PortHandle open(const std::string& name, std::string* error) override {
    if (error) *error = name + ": serial ports are not available yet";
    return nullptr;
  }
  bool usesWindowsPortNames() const override { return false; }
};
}  // namespace

std::unique_ptr<SerialSystem> MakeSystemSerial() {
  return std::make_unique<NoSerial>();
}

}  // namespace doraviz
