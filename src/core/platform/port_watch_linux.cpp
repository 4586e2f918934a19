// The port list's two folders watched with inotify, on a thread that sleeps in poll() until the
// kernel or the watch's end wakes it.
#include "core/platform/port_watch_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "core/platform/port_list.h"
#include "core/platform/virtual_ports.h"

namespace doraviz {

namespace {

constexpr uint32_t kDeviceEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
constexpr uint32_t kLinkEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// A parent of the virtual ports' folder, watched until the folder is there.
constexpr uint32_t kParentEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

std::string Parent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class InotifyPortWatch final : public PortWatch {
 public:
  InotifyPortWatch(int inotify, int wakeRead, int wakeWrite, LinuxWatchedFolders folders,
                   std::function<void()> changed)
      : inotify_(inotify),
        wakeRead_(wakeRead),
        wakeWrite_(wakeWrite),
        folders_(std::move(folders)),
        changed_(std::move(changed)) {
    devices_ = inotify_add_watch(inotify_, folders_.dev.c_str(), kDeviceEvents | IN_ONLYDIR);
    watchLinkFolder();
    thread_ = std::thread([this] { run(); });
  }

  ~InotifyPortWatch() override {
    const char stop = 1;
    while (write(wakeWrite_, &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(inotify_);
    close(wakeRead_);
    close(wakeWrite_);
  }

 private:
  // Watches the virtual ports' folder, or where it is not there its nearest existing parent.
  // True when the folder itself is watched.
  bool watchLinkFolder() {
    for (;;) {
      const int links =
          inotify_add_watch(inotify_, folders_.virtualPorts.c_str(), kLinkEvents | IN_ONLYDIR);
      if (links >= 0) {
        links_ = links;
        unwatchParent();
        return true;
      }
      links_ = -1;
      std::string parent = Parent(folders_.virtualPorts);
      while (parent != "/" && parent != "." && !IsFolder(parent)) parent = Parent(parent);
      const int watch = inotify_add_watch(inotify_, parent.c_str(), kParentEvents | IN_ONLYDIR);
      if (watch != parent_) unwatchParent();
      parent_ = watch;
      // Made meanwhile: its making may have come before the parent's watch.
      if (watch < 0 || !IsFolder(folders_.virtualPorts)) return false;
    }
  }

  void unwatchParent() {
    if (parent_ >= 0 && parent_ != links_) inotify_rm_watch(inotify_, parent_);
    parent_ = -1;
  }

  void run() {
    pollfd waits[2] = {{inotify_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    for (;;) {
      if (poll(waits, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (waits[1].revents != 0) return;
      if (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      if (takeEvents()) changed_();
    }
  }

  // Reads what the kernel has queued; true when any of it may change the port list.
  bool takeEvents() {
    bool changed = false;
    bool parentNews = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t length = read(inotify_, buffer, sizeof buffer);
      if (length <= 0) break;  // EAGAIN: all read
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
          changed = parentNews = true;  // events were lost: anything may have happened
        } else if (event->wd == links_ && links_ >= 0) {
          changed = true;
          if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) links_ = -1;
        } else if (event->wd == parent_ && parent_ >= 0) {
          parentNews = true;
        } else if (event->wd == devices_ && event->len != 0) {
          changed = true;
        }
      }
    }
    // The folder went, or something came where it is to be: watch it, or its parent, anew.
    if (links_ < 0 || parentNews) {
      const bool hadFolder = links_ >= 0;
      if (watchLinkFolder() && !hadFolder) changed = true;
    }
    return changed;
  }

  const int inotify_, wakeRead_, wakeWrite_;
  const LinuxWatchedFolders folders_;
  const std::function<void()> changed_;
  // Used by the watch's thread alone once it runs.
  int devices_ = -1;
  int links_ = -1;
  int parent_ = -1;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<PortWatch> WatchLinuxPorts(LinuxWatchedFolders folders,
                                           std::function<void()> changed) {
  if (folders.virtualPorts.empty()) folders.virtualPorts = VirtualPortsDirectory();
  const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify < 0) return nullptr;
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    close(inotify);
    return nullptr;
  }
  return std::make_unique<InotifyPortWatch>(inotify, wake[0], wake[1], std::move(folders),
                                            std::move(changed));
}

std::unique_ptr<PortWatch> WatchSystemPorts(std::function<void()> changed) {
  return WatchLinuxPorts(LinuxWatchedFolders{}, std::move(changed));
}

}  // namespace doraviz
