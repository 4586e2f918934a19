#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/platform/output_file.h"

namespace doraviz {

namespace {

// The file `path` names once the symbolic links in its last part are followed; `path` itself when
// that is no link. A link to nothing gives the file it would create.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target(static_cast<size_t>(status.st_size) + 256, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return path;
    target.resize(static_cast<size_t>(length));
    if (target.front() != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return path;  // a loop of links: opening it says so
}

// Takes the lock that keeps a second writer out; it goes with the descriptor or the process.
// Only a file system that cannot lock at all goes without.
bool Lock(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens and locks `partial`, emptied, and gives it the mode (and, for root, the owner) of the
// file it will replace. -1 when it cannot be made, or another writer holds it.
int OpenPartial(const std::string& partial, const struct stat* replaced) {
  // A writer that finished renamed the file this one opened; after that the name is free again,
  // so a few tries always find it either held or free.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // O_NOFOLLOW: a link planted at the partial file's name must not redirect the records.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return -1;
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
    if (ftruncate(fd, 0) != 0) {
      ::close(fd);
      return -1;
    }
    if (replaced) {
      // The owner first: changing it clears the set-id bits that the mode then restores.
      if (geteuid() == 0 && fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
        ::close(fd);
        return -1;
      }
      if (fchmod(fd, replaced->st_mode & 07777) != 0) {
        ::close(fd);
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

}  // namespace

bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool OutputFile::open(const std::string& path) {
  abandon();
  target_ = FollowLinks(path);
  partial_ = target_ + ".part";
  emptyFirst_ = false;

  struct stat status {};
  const bool exists = ::stat(target_.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (exists && !S_ISREG(status.st_mode)) {
    // A FIFO without a reader would hold the open forever: refused at once instead (ENXIO).
    way_ = Way::Direct;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return fd_ >= 0;
  }
  if (!exists || status.st_nlink <= 1) {
    way_ = Way::Replace;
    fd_ = OpenPartial(partial_, exists ? &status : nullptr);
    if (fd_ >= 0 || !exists || !CannotMakeFileThere(errno)) return fd_ >= 0;
  }
  // Written in place, as a plain program writes it: its links and its mode stay as they are.
  way_ = Way::InPlace;
  fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return false;
  if (!Lock(fd_)) {
    ::close(fd_);
    fd_ = -1;
    errno = EBUSY;
    return false;
  }
  emptyFirst_ = true;
  return true;
}

bool OutputFile::write(const char* data, size_t size) {
  if (fd_ < 0) return false;
  if (emptyFirst_) {
    if (ftruncate(fd_, 0) != 0) return false;
    emptyFirst_ = false;
  }
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::finish() {
  if (fd_ < 0) return false;
  bool ok = true;
  if (emptyFirst_ && ftruncate(fd_, 0) != 0) ok = false;  // finished with nothing: emptied
  emptyFirst_ = false;
  // Renamed while still locked, so a second writer that opened the partial file sees it gone.
  if (ok && way_ == Way::Replace && std::rename(partial_.c_str(), target_.c_str()) != 0) ok = false;
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  return ok;
}

void OutputFile::closeUnfinished() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  emptyFirst_ = false;
}

void OutputFile::abandon() {
  if (fd_ < 0) return;
  if (way_ == Way::Replace) ::unlink(partial_.c_str());
  ::close(fd_);
  fd_ = -1;
  emptyFirst_ = false;
}

}  // namespace doraviz
