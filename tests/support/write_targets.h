#pragma once

// What the tests of where a program writes its file (records, a trace) make for it to write into,
// and the case of one such target: a folder shared as /tmp is, a FIFO read at its other end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "support/process.h"

namespace doraviz::test {

// The status of `path`, of the link itself unless `follow`; all zero when there is nothing.
inline struct stat StatOf(const std::string& path, bool follow = true) {
  struct stat status {};
  if (follow)
    ::stat(path.c_str(), &status);
  else
    ::lstat(path.c_str(), &status);
  return status;
}

// A folder anyone may write to that keeps others' files, as /tmp is.
inline std::string SharedFolder(const std::string& dir) {
  const std::string shared = dir + "/shared";
  mkdir(shared.c_str(), 0755);
  chmod(shared.c_str(), 01777);
  return shared;
}

// Reads a FIFO to its end in the background, the way a program at its other end would.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) : path_(path) {
    // The open for reading counts as a reader at once, so the writer's open finds one.
    bytes_ = std::async(std::launch::async, [this] {
      std::string bytes;
      const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return bytes;
      char buffer[4096];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(n));
      close(fd);
      return bytes;
    });
  }
  // What came, once the writer has closed. A writer that never came is stood in for, so the
  // reader never waits forever.
  std::string bytes() {
    if (bytes_.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
    }
    return bytes_.get();
  }

 private:
  std::string path_;
  std::future<std::string> bytes_;
};

// One kind of target: a case makes it in its folder, with the path to give the program (or says
// why this machine cannot make it), then checks what the run left.
struct Target {
  Target(std::string where, std::function<void(const Finished&)> afterwards,
         std::shared_ptr<void> keepAlive = nullptr)
      : path(std::move(where)), check(std::move(afterwards)), keep(std::move(keepAlive)) {}
  static Target Skipped(std::string why) {
    Target target("", {});
    target.skip = std::move(why);
    return target;
  }

  std::string path;
  std::function<void(const Finished&)> check;
  std::shared_ptr<void> keep;         // what must live until the check (a reader, a folder's state)
  std::string skip;                   // why this machine cannot make the target
  bool refusedBeforeThePort = false;  // the board hears nothing at all
  bool byOtherUser = false;           // run by the unprivileged user when the test runs as root
};

}  // namespace doraviz::test
