#pragma once

// Other programs holding a serial port the way terminal programs do, each a process of its own:
// one leaves a UUCP lock file (as minicom does), one makes the device exclusive with TIOCEXCL (as
// screen does). Each holds from its constructor to its destructor.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace doraviz::test {

// "/run/lock" or "/var/lock", whichever is a folder this process may write to, empty when neither
// is: the lock files of the tests go there.
inline std::string WritableLockFolder() {
  for (const char* folder : {"/var/lock", "/run/lock"})
    if (access(folder, W_OK | X_OK) == 0) return folder;
  return "";
}

// The lock file name terminal programs give a device: "LCK..pts_3" for /dev/pts/3.
inline std::string MinicomLockName(const std::string& device) {
  std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
  for (char& c : name)
    if (c == '/') c = '_';
  return "LCK.." + name;
}

// A child process that runs until the holder ends, told when it may go by its pipe closing.
class HoldingChild {
 public:
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;
  // True once the child holds what it was to hold.
  bool holds() const { return holds_; }
  pid_t pid() const { return pid_; }

 protected:
  HoldingChild() = default;
  // Runs `take` in the child (true when it holds), then waits there until told to go and runs
  // `give` (which undoes what `take` did).
  template <typename Take, typename Give>
  void start(const Take& take, const Give& give) {
    int ready[2], go[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(go, O_CLOEXEC) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(go[1]);
      const char held = take() ? 'y' : 'n';
      (void)!::write(ready[1], &held, 1);
      char byte;
      while (::read(go[0], &byte, 1) < 0) {
      }
      give();
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    go_ = go[1];
    char held = 'n';
    if (pid_ > 0 && ::read(ready[0], &held, 1) == 1) holds_ = held == 'y';
    close(ready[0]);
  }
  // Lets the child undo its hold and waits for its end.
  void stop() {
    if (go_ >= 0) close(go_);
    go_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool holds_ = false;
};

// A program that holds a port by a lock file, "%10d\n" with its process id, made with O_EXCL at
// `path` and removed when it ends.
class LockFileHolder final : public HoldingChild {
 public:
  explicit LockFileHolder(const std::string& path) : path_(path) {
    start(
        [this] {
          const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
          if (fd < 0) return false;
          char text[16];
          const int length = std::snprintf(text, sizeof text, "%10d\n", int(getpid()));
          const bool written = ::write(fd, text, size_t(length)) == length;
          close(fd);
          return written;
        },
        [this] { unlink(path_.c_str()); });
  }
  ~LockFileHolder() { stop(); }

 private:
  std::string path_;
};

// A program that holds a terminal by TIOCEXCL: the kernel refuses every other open but root's
// until it clears the flag again.
class ExclusiveHolder final : public HoldingChild {
 public:
  explicit ExclusiveHolder(const std::string& device) : device_(device) {
    start(
        [this] {
          fd_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
          return fd_ >= 0 && ioctl(fd_, TIOCEXCL) == 0;
        },
        [this] {
          ioctl(fd_, TIOCNXCL);
          close(fd_);
        });
  }
  ~ExclusiveHolder() { stop(); }

 private:
  std::string device_;
  int fd_ = -1;
};

}  // namespace doraviz::test
