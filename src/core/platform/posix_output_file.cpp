#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/platform/output_file.h"
#include "core/platform/posix_links.h"

namespace doraviz {

namespace {

std::string SystemError(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

// Takes the lock that keeps a second writer out; it goes with the descriptor or the process.
// Only a file system that cannot lock at all goes without.
bool Lock(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
}

// Waits until the reader of the FIFO or terminal `fd` takes more: true then (or when the system
// says something else, which the next write tells), false once `stop` is requested. Looks at the
// stop every 50 ms; a stop signal wakes the wait at once.
bool WaitForReader(int fd, const StopRequest* stop) {
  for (;;) {
    if (stop && stop->requested()) return false;
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, 50);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A partial file this user made and nobody else can reach: anything else at its name (another
// user's file, which they may hold open, a FIFO, a file with a second name) is not used.
bool OwnPartialFile(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == geteuid();
}

// Opens and locks `partial`, emptied, and gives it the mode (and, for root, the owner) of the
// file it will replace. A partial file a killed run left is used again; whatever else stands at
// that name is removed and a new file made. -1 when it cannot be made, or another writer holds
// it.
int OpenPartial(const std::string& partial, const struct stat* replaced) {
  // Nobody else may read it while it has not yet got the replaced file's mode.
  const mode_t made = replaced ? 0600 : 0666;
  // A writer that finished renamed the file this one opened; after that the name is free again,
  // so a few tries always find it either held or free. Each try also clears one thing planted at
  // the name.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // O_NOFOLLOW: a link planted at the partial file's name must not redirect the records.
    // O_NONBLOCK: a FIFO planted there must not hold the open.
    const int fd = ::open(
        partial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, made);
    if (fd < 0) {
      // Something stands there that cannot be opened for writing (a link, a FIFO nobody reads,
      // another user's file): removed where the folder allows it. With nothing there, the folder
      // takes no new file.
      const int error = errno;
      struct stat there {};
      if (lstat(partial.c_str(), &there) == 0 && !S_ISDIR(there.st_mode) &&
          ::unlink(partial.c_str()) == 0)
        continue;
      errno = error;
      return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat opened {
    }, named{};
    if (!Lock(fd)) {
      ::close(fd);
      errno = EBUSY;
      return -1;
    }
    if (fstat(fd, &opened) != 0 || lstat(partial.c_str(), &named) != 0 ||
        !SameFile(opened, named)) {
      ::close(fd);
      continue;
    }
    if (!OwnPartialFile(opened)) {
      const int removed = ::unlink(partial.c_str());
      const int error = errno;
      ::close(fd);
      if (removed == 0) continue;
      errno = error;
      return -1;
    }
    if (ftruncate(fd, 0) != 0) {
      ::close(fd);
      return -1;
    }
    if (replaced) {
      // The owner first, where it can be given (copying it is best effort): changing it clears the
      // set-id bits that the mode then restores.
      if (geteuid() == 0 && fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
        // Kept with this user as its owner (a file system that has no owners, say).
      }
      if (fchmod(fd, replaced->st_mode & 07777) != 0) {
        const int error = errno;
        ::unlink(partial.c_str());
        ::close(fd);
        errno = error;
        return -1;
      }
    }
    return fd;
  }
  errno = EBUSY;
  return -1;
}

bool CannotMakeFileThere(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// A file mounted on its own (a bind mount of one file, as containers are given files) cannot be
// replaced by a rename: it is the root of a mount, or on another device than its folder.
bool MountedOnItsOwn(const std::string& path, const struct stat& status) {
  struct statx mount {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &mount) == 0 &&
      (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
      (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT))
    return true;
  struct stat folder {};
  return ::stat(FolderOf(path).c_str(), &folder) == 0 && folder.st_dev != status.st_dev;
}

// Puts the folder's entries on the disk, so a rename made in it survives a power cut. Done as far
// as it can be: a folder this user may not read cannot be flushed by them, a process out of file
// descriptors cannot open it, and some file systems flush no folder. None of that undoes the
// rename, and the file's bytes are on the disk already, under one name or the other.
void FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

// The descriptor a path such as /dev/stdout, /dev/fd/3 or /proc/self/fd/3 names, directly or
// through links: the shell's redirection behind it (">> log" appends) is written through it,
// never replaced. Nothing for any other path.
std::optional<int> DescriptorNamed(std::string path) {
  const std::string self = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (int hop = 0; hop < 40; ++hop) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const std::string& folder :
         {std::string("/dev/fd/"), std::string("/proc/self/fd/"), self}) {
      if (path.rfind(folder, 0) != 0 || path.size() == folder.size()) continue;
      const std::string number = path.substr(folder.size());
      if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9)
        return std::nullopt;
      return std::stoi(number);
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
    std::string target(static_cast<size_t>(status.st_size) + 256, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<size_t>(length));
    if (target.front() != '/') target = FolderOf(path) + "/" + target;
    path = target;
  }
  return std::nullopt;
}

// Writes all of `size` bytes, going on after a signal unless `stop` was asked. A descriptor that
// does not wait in the system (a FIFO or terminal of ours) waits for its reader where the stop can
// end the wait.
bool WriteAll(int fd, const char* data, size_t size, const StopRequest* stop) {
  const auto stopped = [stop] { return stop && stop->requested(); };
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitForReader(fd, stop)) return false;
      continue;
    }
    // A stop signal's handler has made the stop before the call it interrupted returns.
    if (n < 0 && errno == EINTR && !stopped()) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    // A stop that came after some bytes went in cuts the write short instead of failing it.
    if (size > 0 && stopped()) return false;
  }
  return true;
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder == '/' ? folder : "/tmp";
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool OutputFile::open(const std::string& path) {
  abandon();
  target_ = path;
  partial_.clear();
  held_.clear();
  written_ = 0;
  done_ = false;
  failure_.clear();
  if (path.empty()) return fail("no file name was given");

  // A descriptor the caller holds open is written through, as the shell set it up.
  if (const std::optional<int> named = DescriptorNamed(path)) {
    way_ = Way::Direct;
    struct stat status {};
    if (fstat(*named, &status) != 0) return fail(SystemError(path, errno));
    if (S_ISDIR(status.st_mode)) return fail(path + " is a folder");
    fd_ = fcntl(*named, F_DUPFD_CLOEXEC, 3);
    return fd_ >= 0 || fail(SystemError(path, errno));
  }

  std::string refusedLink;
  std::optional<std::string> followed = FollowLinks(path, &refusedLink);
  if (!followed)
    return fail(refusedLink +
                " is another user's symbolic link in a folder anyone may write to; it is not "
                "followed");

  // What the path names, as the system follows it.
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) return fail(path + " is a folder");
  if (exists && !S_ISREG(status.st_mode)) {
    // A FIFO without a reader would hold the open forever: refused at once instead (ENXIO).
    way_ = Way::Direct;
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
      return fail(errno == ENXIO ? path + " is a FIFO that nobody reads"
                                 : SystemError(path, errno));
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
  }

  target_ = *followed;
  partial_ = PartialFileName(target_);
  if (exists) {
    // As a shell's redirection refuses it, whatever the folder allows.
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
      return fail(SystemError(target_, errno));
  }
  if (!exists || (status.st_nlink <= 1 && !MountedOnItsOwn(target_, status))) {
    way_ = Way::Replace;
    fd_ = OpenPartial(partial_, exists ? &status : nullptr);
    if (fd_ >= 0) return true;
    if (!exists || !CannotMakeFileThere(errno))
      return fail(errno == EBUSY ? target_ + " is being written by another upload"
                                 : SystemError(partial_, errno));
  }
  // Written in place at the end, as a plain program writes it: its links and its mode stay as they
  // are. Held and locked from now on, so a second writer is refused.
  way_ = Way::InPlace;
  targetFd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (targetFd_ < 0) return fail(SystemError(target_, errno));
  if (!Lock(targetFd_)) {
    ::close(targetFd_);
    targetFd_ = -1;
    return fail(target_ + " is being written by another upload");
  }
  // The partial file beside it keeps what came should the run end early; a folder that takes no
  // new file has none until then.
  fd_ = OpenPartial(partial_, &status);
  if (fd_ < 0) partial_.clear();
  return true;
}

bool OutputFile::write(const char* data, size_t size) {
  if (!isOpen()) return false;
  // A write into a FIFO or a terminal may wait on its reader: it goes without waiting in the system
  // (O_NONBLOCK on this program's own opening of it), and waits for the reader where the stop can
  // end the wait.
  if (way_ == Way::Direct && fd_ >= 0) {
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
  if (way_ == Way::InPlace) held_.append(data, size);
  if (fd_ >= 0 && !WriteAll(fd_, data, size, stop_)) return false;
  written_ += size;
  return true;
}

bool OutputFile::finish() {
  if (!isOpen()) return false;
  bool ok = true;
  // On the disk before it takes the file's name: a power cut soon after must find the new
  // records or the old ones, never an empty or short file.
  if (fd_ >= 0 && way_ != Way::Direct && fsync(fd_) != 0) ok = fail(SystemError(partial_, errno));
  // Renamed while still locked, so a second writer that opened the partial file sees it gone.
  // Once renamed, the file has its name and is written, whatever the folder's flush gives.
  if (ok && way_ == Way::Replace) {
    if (std::rename(partial_.c_str(), target_.c_str()) != 0) {
      ok = fail(SystemError(partial_, errno));
    } else {
      done_ = true;
      FlushFolder(FolderOf(target_));
    }
  }
  if (ok && way_ == Way::InPlace) {
    // The one moment the file is short: the bytes held go into it, and reach the disk.
    if (ftruncate(targetFd_, 0) != 0 || !WriteAll(targetFd_, held_.data(), held_.size(), nullptr) ||
        fsync(targetFd_) != 0) {
      fail(SystemError(target_, errno));
      closeUnfinished();  // the bytes stay in the partial file
      return false;
    } else {
      done_ = true;
      if (fd_ >= 0) ::unlink(partial_.c_str());
    }
  }
  if (way_ == Way::Direct) done_ = true;
  if (fd_ >= 0 && ::close(fd_) != 0 && ok && way_ != Way::InPlace)
    ok = fail(SystemError(writtenTo(), errno));
  fd_ = -1;
  if (targetFd_ >= 0 && ::close(targetFd_) != 0 && ok) ok = fail(SystemError(target_, errno));
  targetFd_ = -1;
  held_.clear();
  return ok;
}

void OutputFile::closeUnfinished() {
  if (!isOpen()) return;
  if (way_ == Way::InPlace && fd_ < 0 && written_ > 0) {
    // No partial file could be made beside the file: the bytes held are kept in the temporary
    // folder instead.
    const std::string kept = TemporaryFolder() + "/" + BaseName(PartialFileName(target_));
    struct stat status {};
    const bool known = fstat(targetFd_, &status) == 0;
    fd_ = OpenPartial(kept, known ? &status : nullptr);
    if (fd_ >= 0 && WriteAll(fd_, held_.data(), held_.size(), nullptr))
      partial_ = kept;
    else if (fd_ >= 0)
      ::unlink(kept.c_str());
  }
  if (fd_ >= 0 && way_ != Way::Direct) {
    if (written_ == 0) {
      // Nothing to keep.
      ::unlink(partial_.c_str());
      partial_.clear();
    } else if (fsync(fd_) != 0) {
      // Kept all the same: the bytes may yet reach the disk.
    }
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (targetFd_ >= 0) ::close(targetFd_);
  targetFd_ = -1;
  held_.clear();
}

void OutputFile::abandon() {
  if (!isOpen()) return;
  if (fd_ >= 0 && way_ != Way::Direct && !done_ && !partial_.empty()) ::unlink(partial_.c_str());
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (targetFd_ >= 0) ::close(targetFd_);
  targetFd_ = -1;
  held_.clear();
}

}  // namespace doraviz
