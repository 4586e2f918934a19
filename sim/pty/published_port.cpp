#include "sim/pty/published_port.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/virtual_ports.h"

namespace doraviz::sim {

namespace {
std::string LinkTarget(const std::string& path) {
  char target[4096];
  ssize_t length = readlink(path.c_str(), target, sizeof target);
  if (length <= 0) return {};
  return std::string(target, static_cast<size_t>(length));
}
}  // namespace

PublishedPort::PublishedPort(std::string name, std::string target)
    : target_(std::move(target)), path_(VirtualPortsDirectory() + "/" + name) {}

PublishedPort::~PublishedPort() {
  withdraw();
}

bool PublishedPort::publish(std::string* error, bool* replaced) {
  if (!MakeVirtualPortsDirectory(error)) return false;
  struct stat old {};
  if (replaced) *replaced = lstat(path_.c_str(), &old) == 0;
  // Link under a temporary name, then rename over the final one: no moment without a link, and a
  // leftover of a board-sim that was killed is simply replaced.
  const std::string directory = VirtualPortsDirectory();
  const std::string temporary =
      directory + "/." + path_.substr(directory.size() + 1) + ".new-" + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(target_.c_str(), temporary.c_str()) != 0 ||
      rename(temporary.c_str(), path_.c_str()) != 0) {
    if (error) *error = path_ + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  published_ = true;
  return true;
}

void PublishedPort::withdraw() {
  if (!published_) return;
  published_ = false;
  if (LinkTarget(path_) == target_) unlink(path_.c_str());
}

}  // namespace doraviz::sim
