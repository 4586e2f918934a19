#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/platform/file_paths.h"
#include "core/platform/posix_links.h"

namespace doraviz {

// The file system takes the path's bytes as they are: UTF-8 names, non-ASCII folders included.
std::optional<std::string> NarrowPathForm(const std::string& path) {
  return path;
}

// stat() looks at the file without opening it: opening a FIFO for reading waits for a writer, and
// opening a device can act on it.
bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string WhyFileCannotBeRead(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "no such file";
    if (errno == EACCES) return "permission denied";
    return std::strerror(errno);
  }
  if (S_ISDIR(status.st_mode)) return "is a folder";
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  if (::access(path.c_str(), R_OK) != 0 && errno == EACCES) return "permission denied";
  return {};
}

namespace {

std::FILE* Failed(std::string* failure, std::string why) {
  if (failure) *failure = std::move(why);
  return nullptr;
}

// The open descriptor as a stream; closed when that cannot be had.
std::FILE* AsStream(int fd, std::string* failure) {
  std::FILE* file = ::fdopen(fd, "wb");
  if (file) return file;
  const int error = errno;
  ::close(fd);
  return Failed(failure, std::strerror(error));
}

}  // namespace

std::FILE* CreateFileForWriting(const std::string& path, std::string* failure) {
  if (path.empty()) return Failed(failure, "no file name was given");
  std::string refused;
  const std::optional<std::string> followed = FollowLinks(path, &refused);
  if (!followed)
    return Failed(failure, refused +
                               " is another user's symbolic link in a folder anyone may write to; "
                               "it is not followed");
  // What the path names, as the system follows it (the links of /proc too): looked at, not opened.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return Failed(failure, "it is a folder");
    if (!S_ISREG(status.st_mode)) return Failed(failure, "it is not a regular file");
  }
  const std::string& target = *followed;
  struct stat there {};
  if (lstat(target.c_str(), &there) == 0 && !MayWriteInto(target, there))
    return Failed(failure, target +
                               " is another user's file in a folder anyone may write to; it is not "
                               "written");
  // Close-on-exec, like the ports: a program started meanwhile (the editor, say) must not keep the
  // file open. O_NOFOLLOW and O_NONBLOCK: a link or a FIFO put at the name since it was looked at
  // neither redirects the bytes nor holds the open; what was opened is checked again.
  const int fd = ::open(target.c_str(),
                        O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0)
    return Failed(failure, errno == ELOOP   ? "it is a symbolic link that is not followed"
                           : errno == ENXIO ? "it is not a regular file"
                                            : std::strerror(errno));
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return Failed(failure, "it is not a regular file");
  }
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    return Failed(failure, std::strerror(error));
  }
  return AsStream(fd, failure);
}

std::FILE* CreateNewFile(const std::string& path, bool* taken, std::string* failure) {
  *taken = false;
  if (path.empty()) return Failed(failure, "no file name was given");
  // The folder is the user's choice, named by a link there may be; the link rule holds for it too.
  std::string refused;
  if (!FollowLinks(FolderOf(path), &refused))
    return Failed(failure, refused +
                               " is another user's symbolic link in a folder anyone may write to; "
                               "it is not followed");
  // O_EXCL: a new file or none; whatever stands at the name (a link, to nothing too) is left be.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    *taken = errno == EEXIST;
    return Failed(failure, std::strerror(errno));
  }
  return AsStream(fd, failure);
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

}  // namespace doraviz
