#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/platform/file_paths.h"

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

std::FILE* CreateFileForWriting(const std::string& path) {
  // Close-on-exec, like the ports: a program started while an upload runs (the editor, say) must
  // not keep the records file open.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  return file;
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

}  // namespace doraviz
