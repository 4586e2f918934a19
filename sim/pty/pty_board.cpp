#include "sim/pty/pty_board.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace doraviz::sim {

namespace {

using namespace std::chrono_literals;
using Nanos = std::chrono::nanoseconds;

Nanos Now() {
  return std::chrono::steady_clock::now().time_since_epoch();
}

// The board's bytes are written, and the host's handed to the model, a few at a time as they come
// due: 8 bytes are 0.7 ms of wire, well inside the shortest interval time-out a host uses (5 ms).
// Waking for every single byte instead (11,500 times a second through an image) costs so much
// CPU that on a busy machine the board falls behind the wire and stays behind.
constexpr size_t kSlice = 8;
// Host bytes found this soon after the host's line fell free continue the stream it carried: the
// host wrote them in time and this process woke late on a busy machine. Taking the moment of the
// wake-up instead would slow the simulated wire by every late wake-up of the whole transfer.
constexpr Nanos kLateWake = 5ms;
// While no host has the port open the pty reports a hang-up at once; look again this often.
constexpr Nanos kAbsentPoll = 5ms;
// A hang-up discards what the host has not read yet, as an unplugged adapter does; a host that is
// reading gets this long to take the last bytes first. How much it has taken by then depends on
// how busy the machine is.
constexpr Nanos kHangUpGrace = 20ms;

}  // namespace

PtyBoard::~PtyBoard() {
  if (master_ >= 0) close(master_);
}

bool PtyBoard::open(std::string* error) {
  auto fail = [&](const char* step) {
    if (error) *error = std::string(step) + ": " + std::strerror(errno);
    return false;
  };
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return fail("posix_openpt");
  if (fcntl(master_, F_SETFD, FD_CLOEXEC) != 0 ||
      fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0)
    return fail("fcntl");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("unlockpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
  devicePath_ = name;

  // Raw before any byte crosses: a fresh pty echoes and turns LF into CR LF, which would garble
  // the board's answers and feed its own bytes back to it. (The termios of a pty's master are
  // those of its other end.)
  termios t{};
  if (tcgetattr(master_, &t) != 0) return fail("tcgetattr");
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  if (tcsetattr(master_, TCSANOW, &t) != 0) return fail("tcsetattr");
  return true;
}

PtyBoard::End PtyBoard::run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask) {
  while (!stop) {
    Nanos now = Now();
    deliver(now);
    transmit(now);
    const auto hangUpAt = line_.hangUpAt();
    if (hangUpAt && line_.idle() && now >= *hangUpAt + kHangUpGrace) {
      // Closing the master hangs up the host's side: its reads fail from now on.
      close(master_);
      master_ = -1;
      return End::HungUp;
    }

    Nanos wake = Nanos::max();
    if (!fromHost_.empty()) {
      // The end of the next slice of host bytes, or of the stream they belong to.
      const Nanos sliceEnd = fromHost_.front().first + kByteTime * (kSlice - 1);
      wake = std::min({wake, sliceEnd, fromHost_[std::min(fromHost_.size(), kSlice) - 1].first});
    }
    if (auto due = line_.nextDue(kSlice); due && !blocked_) wake = std::min(wake, *due);
    if (hangUpAt && line_.idle()) wake = std::min(wake, *hangUpAt + kHangUpGrace);
    if (hostAbsent_) wake = std::min(wake, now + kAbsentPoll);

    pollfd p{hostAbsent_ ? -1 : master_, static_cast<short>(POLLIN | (blocked_ ? POLLOUT : 0)), 0};
    timespec timeout{};
    if (wake != Nanos::max()) {
      const Nanos left = std::max(wake - now, Nanos::zero());
      timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
    }
    const int ready = ppoll(&p, 1, wake == Nanos::max() ? nullptr : &timeout, &waitMask);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return End::Failed;
    }
    now = Now();
    if (hostAbsent_) {
      checkHost();
      continue;
    }
    if (ready == 0) continue;
    if (p.revents & POLLIN) receive(now);
    if ((p.revents & POLLOUT) && blocked_) {
      // The host reads again: go on at the baud rate from here instead of bursting to catch up.
      blocked_ = false;
      if (auto due = line_.nextDue(1); due && *due < now) line_.delay(now - *due);
    }
    if ((p.revents & POLLHUP) && !(p.revents & POLLIN)) hostAbsent_ = true;
  }
  // What the host wrote before the stop has reached the board: the record of what it received is
  // whole even when the stop comes right after the host's last byte.
  receive(Now());
  deliver(Nanos::max());
  return End::Stopped;
}

void PtyBoard::checkHost() {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, 0) < 0) return;
  if (p.revents & POLLIN) receive(Now());
  hostAbsent_ = (p.revents & POLLHUP) != 0;
}

void PtyBoard::receive(Nanos now) {
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      if (now > hostLineFreeAt_ + kLateWake) hostLineFreeAt_ = now;
      for (ssize_t i = 0; i < n; ++i) {
        hostLineFreeAt_ += kByteTime;
        fromHost_.emplace_back(hostLineFreeAt_, buffer[i]);
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EIO) hostAbsent_ = true;  // the host closed the port
    return;
  }
}

// Each byte reaches the model with the moment it crossed the wire, so that an answer keeps its
// place on the line's schedule however late the byte is handed over.
void PtyBoard::deliver(Nanos now) {
  while (!fromHost_.empty() && fromHost_.front().first <= now) {
    line_.setMoment(fromHost_.front().first);
    model_.receive(fromHost_.front().second, line_);
    fromHost_.pop_front();
  }
}

void PtyBoard::transmit(Nanos now) {
  for (;;) {
    const std::string_view run = line_.due(now);
    if (run.empty()) return;
    if (hostAbsent_) {
      line_.sent(run.size());  // nobody listens: the bytes are lost on the line
      lostBytes_ += run.size();
      continue;
    }
    if (blocked_) return;
    const ssize_t n = write(master_, run.data(), run.size());
    if (n > 0) {
      line_.sent(static_cast<size_t>(n));
      if (static_cast<size_t>(n) < run.size()) blocked_ = true;
      if (blocked_) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      blocked_ = true;
      return;
    }
    line_.sent(run.size());  // the pty refused them: lost
  }
}

}  // namespace doraviz::sim
