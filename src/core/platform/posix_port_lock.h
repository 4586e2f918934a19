#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace doraviz {

// UUCP lock files, the way terminal programs (minicom and the programs built on lockdev) mark the
// serial ports they use: a file "LCK..<name>" in the lock folder holding the user's process id as
// "%10d\n". Its name is the device's path after "/dev/" with each '/' made '_': "LCK..ttyUSB0" for
// /dev/ttyUSB0, "LCK..pts_10" for /dev/pts/10.

// The lock file name of the device at `devicePath`: "LCK.." and the path after "/dev/", each '/'
// made '_'; for a device outside /dev, its last part.
std::string PortLockName(const std::string& devicePath);

// The lock file names under which others may hold the port opened as `openedPath` whose device
// is `devicePath` (the name it has once symbolic links are followed): the device's own name
// first (the one this program takes), then the name of the path it was opened by, when that is
// another name in /dev, and the device's last part alone ("LCK..10" for /dev/pts/10), as some
// programs name it. No name twice.
std::vector<std::string> PortLockNames(const std::string& openedPath,
                                       const std::string& devicePath);

// The folders lock files are kept in: /var/lock, then /run/lock (often the same folder).
const std::vector<std::string>& SystemLockFolders();

// A port's lock file: others' are honoured and this process's own is held while the port is open.
// Every lock file this process holds is also known to RemoveHeldPortLocks(), for the way out that
// runs no destructor.
class PortLock {
 public:
  PortLock() = default;
  ~PortLock() { release(); }
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  // False when a living process other than this one holds a lock file under one of `names` in
  // one of `folders`: the port is in use. Otherwise true, and this process's own lock file
  // "<folder>/<names[0]>" is made in the first of `folders` it may write to, a stale one (of a
  // process that is gone, or no lock file at all) put aside first. Where no folder takes it (a
  // user who may not write /var/lock) the port goes without one: held() says so.
  bool take(const std::vector<std::string>& names,
            const std::vector<std::string>& folders = SystemLockFolders());
  bool held() const { return !path_.empty(); }
  // The lock file this process holds, empty when none.
  const std::string& path() const { return path_; }
  // Removes the lock file this process holds, if it still stands at its name.
  void release();

 private:
  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  int slot_ = -1;  // its place among the lock files RemoveHeldPortLocks() knows
};

// Removes every lock file this process holds through a PortLock: for a way out that runs no
// destructor (the second stop signal ends the process at once). Safe in a signal handler.
void RemoveHeldPortLocks() noexcept;

}  // namespace doraviz
