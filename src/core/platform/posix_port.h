#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/link/port.h"
#include "core/link/stop_request.h"
#include "core/platform/posix_port_lock.h"

namespace doraviz {

// A serial device or pseudo-terminal, opened for a board. It is held four ways:
//  - an flock on the device, against every program that flocks it (this one included): it binds
//    root too, follows the device through any symlink, and ends with the process however it ends;
//  - TIOCEXCL on a real serial device, against programs that open it without flock: the kernel
//    refuses them (root excepted) while this port is open. Not on a pseudo-terminal, where the
//    flag stays while the master lives, so a killed holder would lock the next opener out. A
//    device another program made exclusive this way is refused, to root as well;
//  - a UUCP lock file of a living process ("LCK..ttyUSB0", "LCK..pts_10" in /var/lock or
//    /run/lock, as terminal programs leave them) makes the open fail, as a port in use;
//  - this process's own lock file under the device's name, for those programs to see, held while
//    the port is open where the lock folder lets this user write (PortLock).
// The line carries raw bytes with no flow control, DTR is kept low, and reads and writes follow
// the time-out profile to the millisecond. The stop it was opened with ends a read's wait within
// its 50 ms step. Closing gives the line back with the settings it had when it
// was opened, so a device that is no board (a GPS, a modem) is left as it was found.
class PosixPort final : public Port {
 public:
  // Opens `path` in raw mode with DTR cleared and nothing pending. Null when it cannot be opened,
  // with the reason in `error` as "<path>: <reason>".
  static std::unique_ptr<PosixPort> Open(const std::string& path, const StopRequest& stop,
                                         std::string* error);
  // The same with no stop to obey: for a port held with no work on it (another program's hold,
  // as the tests and benchmarks play it).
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
  PosixPort(int fd, const StopRequest& stop) : fd_(fd), stop_(stop) {}

  int fd_;
  const StopRequest& stop_;
  bool exclusive_ = false;        // TIOCEXCL was taken
  PortLock lock_;                 // this process's lock file for the device, when it has one
  std::optional<termios> found_;  // the line settings as found, once this port changed them
  Timeouts timeouts_{};
  // A byte's time on the wire at the link settings, and when the bytes written so far have all
  // gone out: a write returns then, as a serial driver's synchronous write does.
  std::chrono::nanoseconds byteTime_{1'000'000'000LL * 10 / 115200};
  std::chrono::steady_clock::time_point lineFreeAt_{};
};

}  // namespace doraviz
