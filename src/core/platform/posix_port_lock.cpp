#include "core/platform/posix_port_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace doraviz {

namespace {

// What stands at a lock file's name.
enum class Holder {
  Nobody,    // nothing
  Living,    // a lock file of a living process other than this one
  Gone,      // a lock file of a process that is gone, of this process's id (a process before it
             // had it), or of a number no process id can be
  Unread,    // a file whose process cannot be told: empty (its maker is still writing it) or
             // not readable by this user
  NotALock,  // a FIFO, a link, a socket or a device: anyone may put one in the lock folder
  Folder,
};

// Reads the lock file at `path`: the process id as text, or in the oldest form as a binary int.
// Only a regular file is read, and it is opened without waiting, so a FIFO there cannot hold
// the open.
Holder HolderOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return Holder::Nobody;
    return errno == ELOOP || errno == ENXIO ? Holder::NotALock : Holder::Unread;
  }
  struct stat status {};
  char text[32] = {};
  ssize_t got = -1;
  const bool known = fstat(fd, &status) == 0;
  if (known && S_ISREG(status.st_mode)) got = read(fd, text, sizeof text - 1);
  close(fd);
  if (!known) return Holder::Unread;
  if (S_ISDIR(status.st_mode)) return Holder::Folder;
  if (!S_ISREG(status.st_mode)) return Holder::NotALock;
  if (got <= 0) return Holder::Unread;
  long long pid = 0;
  if (got == sizeof(int) && std::sscanf(text, "%lld", &pid) != 1) {
    int binary = 0;
    std::memcpy(&binary, text, sizeof binary);
    pid = binary;
  } else {
    errno = 0;
    pid = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE) pid = 0;
  }
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == getpid()) return Holder::Gone;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM ? Holder::Living : Holder::Gone;
}

bool SameFolder(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The lock files this process holds, for RemoveHeldPortLocks(), which may run in a signal handler:
// fixed slots, each claimed and given up by an atomic state, so no lock and no allocation is
// needed to read them. A lock file whose path does not fit, or one past the last slot, is removed
// only by its PortLock.
constexpr int kSlots = 128;
constexpr int kFree = 0, kBusy = 1, kHeld = 2;
struct HeldLock {
  std::atomic<int> state{kFree};
  char path[256];
  dev_t device;
  ino_t inode;
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler cannot take a lock");
HeldLock g_held[kSlots];

int Remember(const std::string& path, dev_t device, ino_t inode) {
  if (path.size() >= sizeof g_held[0].path) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_held[i].state.compare_exchange_strong(expected, kBusy)) continue;
    std::memcpy(g_held[i].path, path.c_str(), path.size() + 1);
    g_held[i].device = device;
    g_held[i].inode = inode;
    g_held[i].state.store(kHeld);
    return i;
  }
  return -1;
}

// Removes the file at `path` if it is still the one this process made there.
void RemoveIfOurs(const char* path, dev_t device, ino_t inode) noexcept {
  struct stat status {};
  if (lstat(path, &status) == 0 && status.st_dev == device && status.st_ino == inode) unlink(path);
}

std::atomic<unsigned> g_madeFiles{0};

}  // namespace

std::string PortLockName(const std::string& devicePath) {
  std::string name;
  if (devicePath.rfind("/dev/", 0) == 0) {
    name = devicePath.substr(5);
    std::replace(name.begin(), name.end(), '/', '_');
  } else {
    name = devicePath.substr(devicePath.rfind('/') + 1);
  }
  return "LCK.." + name;
}

std::vector<std::string> PortLockNames(const std::string& openedPath,
                                       const std::string& devicePath) {
  std::vector<std::string> names{PortLockName(devicePath)};
  auto add = [&names](const std::string& name) {
    if (name != "LCK.." && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  };
  if (openedPath.rfind("/dev/", 0) == 0) add(PortLockName(openedPath));
  add("LCK.." + devicePath.substr(devicePath.rfind('/') + 1));
  return names;
}

const std::vector<std::string>& SystemLockFolders() {
  static const std::vector<std::string> folders{"/var/lock", "/run/lock"};
  return folders;
}

bool PortLock::take(const std::vector<std::string>& names,
                    const std::vector<std::string>& folders) {
  release();
  if (names.empty()) return true;
  // Theirs, in every folder (once each: /var/lock is often a link to /run/lock).
  std::vector<struct stat> seen;
  std::string ours;
  for (const std::string& folder : folders) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
    if (std::any_of(seen.begin(), seen.end(),
                    [&](const struct stat& s) { return SameFolder(s, status); }))
      continue;
    seen.push_back(status);
    for (const std::string& name : names)
      if (HolderOf(folder + "/" + name) == Holder::Living) return false;
    if (ours.empty() && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
      ours = folder;
  }
  if (ours.empty()) return true;  // no folder takes this user's lock file: theirs were honoured

  // Ours: written whole into a file of its own and then linked to the lock file's name, which
  // fails when anything stands there, so nobody ever reads a lock file half made.
  const std::string path = ours + "/" + names.front();
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string made =
        ours + "/LTMP." + std::to_string(getpid()) + "." + std::to_string(g_madeFiles++);
    const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return true;
    const bool written = fchmod(fd, 0644) == 0 && write(fd, text, size_t(length)) == length;
    if (close(fd) != 0 || !written) {
      unlink(made.c_str());
      return true;
    }
    const int linked = link(made.c_str(), path.c_str());
    const int error = errno;
    struct stat status {};
    const bool known = linked == 0 && lstat(made.c_str(), &status) == 0;
    unlink(made.c_str());
    if (linked == 0) {
      if (!known) {
        unlink(path.c_str());
        return true;
      }
      path_ = path;
      device_ = status.st_dev;
      inode_ = status.st_ino;
      slot_ = Remember(path_, device_, inode_);
      return true;
    }
    if (error != EEXIST) return true;
    // Someone's file stands there: a living holder took the port a moment ago, or a stale file
    // (a killed program's, a FIFO planted there) is put aside. A file that cannot be read, or one
    // still being written, is left to its maker, and the port goes without a lock file of ours.
    switch (HolderOf(path)) {
      case Holder::Living:
        return false;
      case Holder::Gone:
      case Holder::NotALock:
        if (unlink(path.c_str()) != 0) return true;
        break;
      case Holder::Nobody:
        break;
      case Holder::Unread:
      case Holder::Folder:
        return true;
    }
  }
  return true;
}

void PortLock::release() {
  if (path_.empty()) return;
  if (slot_ >= 0) {
    // Taken back from RemoveHeldPortLocks() first; if it has the slot, it removes the file.
    int expected = kHeld;
    if (g_held[slot_].state.compare_exchange_strong(expected, kBusy)) {
      RemoveIfOurs(path_.c_str(), device_, inode_);
      g_held[slot_].state.store(kFree);
    }
  } else {
    RemoveIfOurs(path_.c_str(), device_, inode_);
  }
  path_.clear();
  slot_ = -1;
}

void RemoveHeldPortLocks() noexcept {
  for (HeldLock& held : g_held) {
    int expected = kHeld;
    // Kept busy: the process is ending, and no PortLock removes the file after this.
    if (held.state.compare_exchange_strong(expected, kBusy))
      RemoveIfOurs(held.path, held.device, held.inode);
  }
}

}  // namespace doraviz
