#pragma once

#include "core/link/port.h"
#include "core/link/stop_request.h"

namespace doraviz {

// Serial ports that obey a stop request: once it is set, an open fails, and so does the next read
// or write of every port opened through here. A failed read or write is what every operation
// already handles as a lost link, so an operation stops at its next exchange, the upload keeps
// the bytes that came and the firmware update never reaches its burn command. A write refused
// sends nothing; a write that ran reports what it did, so a command that went out is never
// reported as not sent, and none starts after the stop (StopRequest::sendUnlessStopped). A read
// that was under way when the stop came still hands over its bytes.
class StoppableSerialSystem final : public SerialSystem {
 public:
  StoppableSerialSystem(SerialSystem& inner, StopRequest& stop) : inner_(inner), stop_(stop) {}

  bool listPorts(std::vector<std::string>& names) override { return inner_.listPorts(names); }
  PortHandle open(const std::string& name, std::string* error) override;
  bool usesWindowsPortNames() const override { return inner_.usesWindowsPortNames(); }
  bool isSystemConsole(const std::string& name) const override {
    return inner_.isSystemConsole(name);
  }
  std::vector<PortIdentity> identifyPorts(const std::vector<std::string>& names) const override {
    return inner_.identifyPorts(names);
  }

 private:
  SerialSystem& inner_;
  StopRequest& stop_;
};

}  // namespace doraviz
