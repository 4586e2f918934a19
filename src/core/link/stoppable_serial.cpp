#include "core/link/stoppable_serial.h"

namespace doraviz {

namespace {

class StoppablePort final : public Port {
 public:
  StoppablePort(PortHandle inner, StopRequest& stop) : inner_(std::move(inner)), stop_(stop) {}

  bool setTimeouts(const Timeouts& timeouts) override { return inner_->setTimeouts(timeouts); }
  bool applyLinkSettings(const LinkSettings& settings) override {
    return inner_->applyLinkSettings(settings);
  }
  // The write and the stop exclude each other: a write that began before the stop ends as it
  // ends, and none begins after it.
  bool write(const uint8_t* data, uint32_t count, uint32_t& written) override {
    written = 0;
    return stop_.sendUnlessStopped([&] { return inner_->write(data, count, written); });
  }
  bool read(uint8_t* buffer, uint32_t count, uint32_t& received) override {
    received = 0;
    if (stop_.asked()) return false;
    const bool ok = inner_->read(buffer, count, received);
    return ok && !stop_.asked();
  }
  using Port::write;

 private:
  PortHandle inner_;
  StopRequest& stop_;
};

}  // namespace

PortHandle StoppableSerialSystem::open(const std::string& name, std::string* error) {
  if (stop_.asked()) {
    if (error) *error = name + ": interrupted";
    return nullptr;
  }
  PortHandle port = inner_.open(name, error);
  if (!port) return nullptr;
  return std::make_unique<StoppablePort>(std::move(port), stop_);
}

}  // namespace doraviz
