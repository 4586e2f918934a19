#pragma once

#include <utility>

#include "core/link/port.h"

namespace doraviz::test {

// A port that loses one write, as a line that drops out for a moment (or an adapter pulled between
// two steps): that write fails with nothing sent, and every other goes through.
class FailingWritePort final : public Port {
 public:
  // `failingWrite` counts the port's writes from 0.
  FailingWritePort(PortHandle inner, int failingWrite)
      : inner_(std::move(inner)), failingWrite_(failingWrite) {}

  bool setTimeouts(const Timeouts& timeouts) override { return inner_->setTimeouts(timeouts); }
  bool applyLinkSettings(const LinkSettings& settings) override {
    return inner_->applyLinkSettings(settings);
  }
  bool write(const uint8_t* data, uint32_t count, uint32_t& written) override {
    written = 0;
    if (writes_++ == failingWrite_) return false;
    return inner_->write(data, count, written);
  }
  bool read(uint8_t* buffer, uint32_t count, uint32_t& received) override {
    return inner_->read(buffer, count, received);
  }

 private:
  PortHandle inner_;
  int failingWrite_;
  int writes_ = 0;
};

}  // namespace doraviz::test
