#include "core/platform/posix_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "core/platform/posix_permission.h"
#include "core/platform/posix_port_lock.h"
#include "core/platform/system_serial.h"

namespace doraviz {

namespace {

using Steady = std::chrono::steady_clock;

// The bytes a serial port's transmitter holds once the write that handed them over has ended:
// the 16-byte FIFO of the common UART.
constexpr int kTransmitFifo = 16;

std::string OpenFailure(int error, const std::string& path = {}) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
      return "no such port";
    case EACCES:
    case EPERM:
      return PermissionDeniedReason(path);
    case EBUSY:
    case EWOULDBLOCK:
      return "the port is in use by another program";
    default:
      return std::string("the port cannot be opened: ") + std::strerror(error);
  }
}

// Ports without modem lines (pseudo-terminals) refuse the modem ioctls; that is not a fault.
bool SetDtr(int fd, bool raised) {
  int bits = TIOCM_DTR;
  if (ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
  return errno == ENOTTY || errno == EINVAL;
}

// Raw bytes both ways, no flow control, reads that never block in the driver (the read rule runs
// on poll), and DTR left alone when the port is closed.
void MakeRaw(termios& t) {
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

speed_t BaudConstant(uint32_t baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return B0;
  }
}

tcflag_t FrameBits(const LinkSettings& s) {
  tcflag_t bits = 0;
  switch (s.dataBits) {
    case 5:
      bits |= CS5;
      break;
    case 6:
      bits |= CS6;
      break;
    case 7:
      bits |= CS7;
      break;
    default:
      bits |= CS8;
      break;
  }
  switch (s.parity) {
    case 'e':
      bits |= PARENB;
      break;
    case 'o':
      bits |= PARENB | PARODD;
      break;
    case 'm':
      bits |= PARENB | PARODD | CMSPAR;
      break;
    case 's':
      bits |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (s.stopBits == 2) bits |= CSTOPB;
  return bits;
}

// Pseudo-terminal slaves: the UNIX 98 majors 136 to 143, and the old BSD-style ones (3).
bool IsPseudoTerminal(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  const unsigned int deviceMajor = major(status.st_rdev);
  return (deviceMajor >= 136 && deviceMajor <= 143) || deviceMajor == 3;
}

// The device the open descriptor is, by the name the system gives it: /dev/pts/10 for a port
// opened through a symbolic link to it. Empty when it cannot be told.
std::string DeviceName(int fd) {
  char link[64], device[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, device, sizeof device - 1);
  if (length <= 0) return {};
  return std::string(device, static_cast<size_t>(length));
}

// Another program made the device exclusive (TIOCEXCL, as screen does): the kernel refuses
// everyone else's open but root's. Root is refused here too, so that no two programs talk to one
// board however the user runs them.
bool MadeExclusive(int fd) {
  int exclusive = 0;
  return ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

constexpr tcflag_t kFrameMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

timespec ToTimespec(Steady::duration d) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  if (ns < 0) ns = 0;
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// The kernel lets a poll sleep 0.1 % past its time-out (1.7 ms on a 1,680 ms read); waits in
// steps this long keep that under 0.05 ms.
constexpr auto kLongestWait = std::chrono::milliseconds(50);

// Waits for `events` on fd until `limit`. Returns the events seen, 0 when the time is up, and
// POLLERR within a step once `stop` (when given) is requested; a stop signal wakes the wait at
// once (EINTR). The read then fails as on a lost link.
short WaitFor(int fd, short events, Steady::time_point limit, const StopRequest* stop) {
  for (;;) {
    if (stop && stop->requested()) return POLLERR;
    const auto now = Steady::now();
    if (now >= limit) return 0;
    pollfd p{fd, events, 0};
    const timespec wait = ToTimespec(std::min<Steady::duration>(limit - now, kLongestWait));
    const int ready = ppoll(&p, 1, &wait, nullptr);
    if (ready > 0) return p.revents;
    if (ready < 0 && errno != EINTR) return POLLERR;
  }
}

}  // namespace

std::unique_ptr<PosixPort> PosixPort::Open(const std::string& path, const StopRequest& stop,
                                           std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = path + ": " + reason;
    return nullptr;
  };
  if (path.empty()) return fail("no such port");

  // O_NONBLOCK: the open must not wait for a carrier, and reads run on poll anyway.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(OpenFailure(errno, path));
  std::unique_ptr<PosixPort> port(new PosixPort(fd, stop));

  // The one exclusive hold. Without it (a file system that cannot lock) the port is used as the
  // other programs on it allow.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EINVAL &&
      errno != EOPNOTSUPP)
    return fail(OpenFailure(errno));

  termios t{};
  if (tcgetattr(fd, &t) != 0)
    return fail(errno == ENOTTY ? "not a serial port" : OpenFailure(errno));
  if (MadeExclusive(fd)) return fail(OpenFailure(EBUSY));
  // The lock file other programs look for, under the device's own name; theirs makes the port
  // one in use, under any name they give it.
  const std::string device = DeviceName(fd);
  if (!device.empty() && !port->lock_.take(PortLockNames(path, device)))
    return fail(OpenFailure(EBUSY));
  // Programs that open the device after this one without flock are refused from here on (the
  // open above was refused the same way if one of them holds it this way).
  if (!IsPseudoTerminal(fd) && ioctl(fd, TIOCEXCL) == 0) port->exclusive_ = true;
  if (!SetDtr(fd, false))
    return fail(std::string("the DTR line cannot be cleared: ") + std::strerror(errno));

  // From here on the settings are ours; closing gives the line back as it was found.
  port->found_ = t;
  MakeRaw(t);
  if (tcsetattr(fd, TCSANOW, &t) != 0)
    return fail(std::string("raw mode cannot be set: ") + std::strerror(errno));
  // Stale input from an earlier user must not reach this one. Output is left alone: on a real
  // port the earlier user's close waited for it to go out, but on a pseudo-terminal it sits
  // unread at the far end, and flushing it there would discard what the last operation sent (a
  // burn command, say) whenever the far end is slow to read.
  tcflush(fd, TCIFLUSH);
  return port;
}

std::unique_ptr<PosixPort> PosixPort::Open(const std::string& path, std::string* error) {
  static const StopRequest never;  // nothing requests it
  return Open(path, never, error);
}

PortHandle OpenSystemPort(const std::string& name, const StopRequest& stop, std::string* error) {
  return PosixPort::Open(name, stop, error);
}

PosixPort::~PosixPort() {
  // Once the bytes written have gone out, so that none of them goes at another speed.
  if (found_) tcsetattr(fd_, TCSADRAIN, &*found_);
  if (exclusive_) ioctl(fd_, TIOCNXCL);
  lock_.release();  // before the flock goes, so the next holder never meets it
  close(fd_);       // releases the flock, as the end of the process does
}

bool PosixPort::setTimeouts(const Timeouts& timeouts) {
  timeouts_ = timeouts;
  return true;
}

bool PosixPort::applyLinkSettings(const LinkSettings& settings) {
  const speed_t speed = BaudConstant(settings.baudRate);
  termios t{};
  if (speed == B0 || tcgetattr(fd_, &t) != 0) return false;
  MakeRaw(t);
  t.c_cflag = (t.c_cflag & ~kFrameMask) | FrameBits(settings);
  if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  const int bits = 1 + settings.dataBits + (settings.parity == 'n' ? 0 : 1) + settings.stopBits;
  byteTime_ = std::chrono::nanoseconds(1'000'000'000LL * bits / settings.baudRate);

  // tcsetattr succeeds when any part of the request took; check that all of it did.
  termios applied{};
  if (tcgetattr(fd_, &applied) != 0) return false;
  if ((applied.c_cflag & kFrameMask) != FrameBits(settings) || cfgetospeed(&applied) != speed)
    return false;
  return SetDtr(fd_, settings.dtrEnabled);
}

bool PosixPort::write(const uint8_t* data, uint32_t count, uint32_t& written) {
  written = 0;
  const auto start = Steady::now();
  const auto deadline = start + std::chrono::milliseconds(timeouts_.writeTotalMs(count));
  while (written < count) {
    const ssize_t n = ::write(fd_, data + written, count - written);
    if (n > 0) {
      written += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // The driver's buffer is full: wait for room until the write deadline, which ends the write
    // successfully with what went out. A stop does not cut it short: a write that began runs to
    // its end and says what it did.
    const short events = WaitFor(fd_, POLLOUT, deadline, nullptr);
    if (events == 0) break;
    if (!(events & POLLOUT) && (events & (POLLHUP | POLLERR | POLLNVAL))) return false;
  }
  // The write ends, within its deadline, when its bytes have gone out but for the few that the
  // transmitter's FIFO still holds, as a serial driver's synchronous write does. The kernel takes
  // kilobytes at once and a pseudo-terminal has no line at all, so the port keeps the line's time
  // itself: a board's loader that answers only after the last byte depends on it.
  lineFreeAt_ = std::max(lineFreeAt_, start) +
                std::chrono::duration_cast<Steady::duration>(byteTime_ * written);
  const auto inFifo = std::chrono::duration_cast<Steady::duration>(byteTime_ * kTransmitFifo);
  std::this_thread::sleep_until(std::min(lineFreeAt_ - inFifo, deadline));
  return true;
}

bool PosixPort::read(uint8_t* buffer, uint32_t count, uint32_t& received) {
  received = 0;
  const auto start = Steady::now();
  const auto deadline = start + std::chrono::milliseconds(timeouts_.readTotalMs(count));
  const auto interval = std::chrono::milliseconds(timeouts_.readInterval);
  Steady::time_point lastByte = start;
  while (received < count) {
    // Before the first byte only the total time runs; after it, also the interval. An interval of
    // 0 means no interval timer at all.
    Steady::time_point limit = deadline;
    if (received > 0 && timeouts_.readInterval != 0) limit = std::min(limit, lastByte + interval);
    // Bytes already waiting are taken even when the time is up, like a driver's buffer.
    const ssize_t n = ::read(fd_, buffer + received, count - received);
    if (n > 0) {
      received += static_cast<uint32_t>(n);
      lastByte = Steady::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;  // EIO: unplugged
    // n == 0: with VMIN = VTIME = 0 a tty reads 0 when nothing is there, and also once hung up.
    // Poll tells the two apart.
    const short events = WaitFor(fd_, POLLIN, limit, &stop_);
    if (events == 0) return true;  // a time-out: success with what came
    if (events & POLLIN) {
      // Data, or a hang-up that reads as end of file; one more read decides.
      const ssize_t more = ::read(fd_, buffer + received, count - received);
      if (more > 0) {
        received += static_cast<uint32_t>(more);
        lastByte = Steady::now();
        continue;
      }
      if (more < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      return false;
    }
    return false;  // POLLHUP, POLLERR or POLLNVAL without data: the device is gone
  }
  return true;
}

}  // namespace doraviz
