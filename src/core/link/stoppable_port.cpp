/*
 * Wraps an open port so that a stop makes its reads and writes fail, while settings pass straight
 * through.
 */
#include "core/link/stoppable_port.h"

namespace doraviz {

namespace {

class StoppablePort final : public Port {
 public:
  StoppablePort(PortHandle inner, const StopRequest& stop)
      : inner_(std::move(inner)), stop_(stop) {}

  bool setTimeouts(const Timeouts& timeouts) override { return inner_->setTimeouts(timeouts); }
  bool applyLinkSettings(const LinkSettings& settings) override {
    return inner_->applyLinkSettings(settings);
  }
  // A write that began before the stop ends as it ends, and none begins after it.
  bool write(const uint8_t* data, uint32_t count, uint32_t& written) override {
    // Zeroed first, because a refused write never reaches the inner port to set it.
    written = 0;
    return stop_.sendUnlessStopped([&] { return inner_->write(data, count, written); });
  }
  bool read(uint8_t* buffer, uint32_t count, uint32_t& received) override {
    received = 0;
    if (stop_.requested()) return false;
    const bool ok = inner_->read(buffer, count, received);
    // Checked again because the stop may come during the read: the result is then false even if
    // the inner read succeeded, with `received` and the buffer left as filled.
    return ok && !stop_.requested();
  }
  using Port::write;

 private:
  PortHandle inner_;
  const StopRequest& stop_;
};

}  // namespace

PortHandle ObeyingStop(PortHandle port, const StopRequest& stop) {
  // No port stays no port, so the wrapper's methods can use `inner_` without a null check.
  if (!port) return nullptr;
  return std::make_unique<StoppablePort>(std::move(port), stop);
}

}  // namespace doraviz
