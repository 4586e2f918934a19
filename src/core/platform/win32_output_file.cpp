#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "core/platform/file_paths.h"
#include "core/platform/output_file.h"
#include "core/platform/win32_wide_text.h"

namespace doraviz {

namespace {

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Opened with no sharing for writing: the second writer of the same file is refused by the
// system, and the hold ends with the handle or the process.
int OpenHeld(const std::wstring& path, int flags) {
  int fd = -1;
  if (_wsopen_s(&fd, path.c_str(), flags | _O_WRONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYWR,
                _S_IREAD | _S_IWRITE) != 0)
    return -1;
  return fd;
}

}  // namespace

bool IsFolder(const std::string& path) {
  auto wide = Utf8ToWide(path);
  if (!wide || wide->empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool OutputFile::open(const std::string& path) {
  abandon();
  target_ = path;
  partial_ = path + ".part";
  emptyFirst_ = false;
  auto wideTarget = Utf8ToWide(target_);
  auto widePartial = Utf8ToWide(partial_);
  if (!wideTarget || !widePartial || wideTarget->empty() || IsFolder(path)) return false;
  const bool exists = Exists(*wideTarget);
  if (exists && !IsRegularFile(path)) {
    way_ = Way::Direct;  // a device such as NUL
    fd_ = _wopen(wideTarget->c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    return fd_ >= 0;
  }
  way_ = Way::Replace;
  fd_ = OpenHeld(*widePartial, _O_CREAT | _O_TRUNC);
  if (fd_ >= 0 || !exists || errno != EACCES) return fd_ >= 0;
  // No new file can be made in that folder, but the file itself may be writable.
  way_ = Way::InPlace;
  fd_ = OpenHeld(*wideTarget, 0);
  emptyFirst_ = fd_ >= 0;
  return fd_ >= 0;
}

bool OutputFile::write(const char* data, size_t size) {
  if (fd_ < 0) return false;
  if (emptyFirst_) {
    if (_chsize(fd_, 0) != 0) return false;
    emptyFirst_ = false;
  }
  while (size > 0) {
    const unsigned piece = size > 1u << 30 ? 1u << 30 : static_cast<unsigned>(size);
    const int n = _write(fd_, data, piece);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::finish() {
  if (fd_ < 0) return false;
  bool ok = true;
  if (emptyFirst_ && _chsize(fd_, 0) != 0) ok = false;
  emptyFirst_ = false;
  // A file open without delete sharing cannot be renamed: closed first.
  if (_close(fd_) != 0) ok = false;
  fd_ = -1;
  if (ok && way_ == Way::Replace && !RenameReplacing(partial_, target_)) ok = false;
  return ok;
}

void OutputFile::closeUnfinished() {
  if (fd_ < 0) return;
  _close(fd_);
  fd_ = -1;
  emptyFirst_ = false;
}

void OutputFile::abandon() {
  if (fd_ < 0) return;
  _close(fd_);
  fd_ = -1;
  emptyFirst_ = false;
  if (way_ == Way::Replace) RemoveFile(partial_);
}

}  // namespace doraviz
