#pragma once

#include <memory>
#include <string>

#include "link/port.h"

namespace doraviz {

// A serial device or pseudo-terminal, opened for a board. The hold is exclusive twice over:
// flock (which binds root too and follows the device through any symlink) and TIOCEXCL (which
// keeps out programs that do not lock). The line carries raw bytes with no flow control, DTR is
// kept low, and reads and writes follow the time-out profile to the millisecond.
class PosixPort final : public Port {
 public:
  // Opens `path` in raw mode with DTR cleared and nothing pending. Null when it cannot be opened,
  // with the reason in `error` as "<path>: <reason>".
  static std::unique_ptr<PosixPort> Open(const std::string& path, std::string* error);

  ~PosixPort() override;
  PosixPort(const PosixPort&) = delete;
  PosixPort& operator=(const PosixPort&) = delete;

  bool setTimeouts(const Timeouts& timeouts) override;
  bool applyLinkSettings(const LinkSettings& settings) override;
  bool write(const uint8_t* data, uint32_t count, uint32_t& written) override;
  bool read(uint8_t* buffer, uint32_t count, uint32_t& received) override;
  using Port::write;

 private:
  explicit PosixPort(int fd) : fd_(fd) {}

  int fd_;
  bool exclusive_ = false;  // TIOCEXCL set: cleared again on close, a pty keeps it otherwise
  Timeouts timeouts_{};
};

}  // namespace doraviz
