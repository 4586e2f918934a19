/*
 * Puts the operating system's port functions behind the SerialSystem interface. The object keeps
 * no state of its own; each call goes straight to the backend.
 */
#include "core/platform/system_serial.h"

#include <utility>

#include "core/platform/port_list.h"

namespace doraviz {

namespace {

// The ports as the operating system lists them, opened by its own backend.
class SystemSerialSystem final : public SerialSystem {
 public:
  bool listPorts(std::vector<std::string>& names) override {
    // Names left from an earlier call are dropped even when the listing fails.
    names.clear();
    return ListSystemPorts(names);
  }
  PortHandle open(const std::string& name, const StopRequest& stop, std::string* error) override {
    // The POSIX port keeps a reference to `stop`, not a copy, so `stop` must outlive the returned
    // port.
    return OpenSystemPort(name, stop, error);
  }
  bool usesWindowsPortNames() const override { return kListsWindowsPortNames; }
  bool isSystemConsole(const std::string& name) const override { return IsSystemConsole(name); }
  std::vector<PortIdentity> identifyPorts(const std::vector<std::string>& names) const override {
    return IdentifySystemPorts(names);
  }
  std::unique_ptr<PortWatch> watchPorts(std::function<void()> changed) override {
    return WatchSystemPorts(std::move(changed));
  }
};

}  // namespace

std::unique_ptr<SerialSystem> MakeSystemSerial() {
  return std::make_unique<SystemSerialSystem>();
}

}  // namespace doraviz
