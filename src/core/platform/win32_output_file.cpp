#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

#include "core/platform/file_paths.h"
#include "core/platform/output_file.h"
#include "core/platform/win32_wide_text.h"

namespace doraviz {

namespace {

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The system's words for `error`, after the path they concern.
std::string SystemError(const std::string& path, DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text ? std::wstring(text, length) : std::wstring();
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' '))
    words.pop_back();
  if (words.empty()) return path + ": Windows error " + std::to_string(error);
  return path + ": " + WideToUtf8(words);
}

// Opened for writing with no write sharing: a second writer of the same file is refused by the
// system (a sharing violation), and the hold ends with the handle or the process. Deleting is
// shared, so the file takes its new name while still held. Not inherited by programs started
// meanwhile. -1, with the system's error in `error`, when it cannot be opened.
int OpenHeld(const std::wstring& path, DWORD disposition, DWORD* error) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    *error = ERROR_TOO_MANY_OPEN_FILES;
    CloseHandle(handle);
  }
  return fd;
}

bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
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
  renamed_ = false;
  failure_.clear();
  if (path.empty()) return fail("no file name was given");
  auto wideTarget = Utf8ToWide(target_);
  auto widePartial = Utf8ToWide(partial_);
  if (!wideTarget || !widePartial) return fail(path + " is not valid UTF-8");
  if (IsFolder(path)) return fail(path + " is a folder");
  const bool exists = Exists(*wideTarget);
  if (exists && !IsRegularFile(path)) {
    way_ = Way::Direct;  // a device such as NUL
    fd_ = _wopen(wideTarget->c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    return fd_ >= 0 || fail(SystemError(path, GetLastError()));
  }
  way_ = Way::Replace;
  DWORD error = 0;
  fd_ = OpenHeld(*widePartial, CREATE_ALWAYS, &error);
  if (fd_ >= 0) return true;
  // Another upload holds the partial file: refused, as the file itself is that upload's. Only a
  // folder that takes no new file sends the bytes into a writable file itself.
  if (HeldByAnother(error)) return fail(path + " is being written by another upload");
  if (!exists || error != ERROR_ACCESS_DENIED) return fail(SystemError(partial_, error));
  way_ = Way::InPlace;
  fd_ = OpenHeld(*wideTarget, OPEN_EXISTING, &error);
  if (fd_ < 0)
    return fail(HeldByAnother(error) ? path + " is being written by another upload"
                                     : SystemError(path, error));
  emptyFirst_ = true;
  return true;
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
  if (emptyFirst_ && _chsize(fd_, 0) != 0) ok = fail(target_ + ": the file could not be emptied");
  emptyFirst_ = false;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  // On the disk before it takes the file's name, and still held while it does: no other writer
  // gets in between.
  if (ok && way_ != Way::Direct && !FlushFileBuffers(handle))
    ok = fail(SystemError(writtenTo(), GetLastError()));
  if (ok && way_ == Way::Replace) {
    auto wideTarget = Utf8ToWide(target_);
    auto widePartial = Utf8ToWide(partial_);
    // ReplaceFileW gives the new file the replaced one's attributes and access rights.
    const bool moved =
        wideTarget && widePartial &&
        (Exists(*wideTarget)
             ? ReplaceFileW(wideTarget->c_str(), widePartial->c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                            nullptr, nullptr) != 0
             : MoveFileExW(widePartial->c_str(), wideTarget->c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0);
    if (moved)
      renamed_ = true;
    else
      ok = fail(SystemError(partial_, GetLastError()));
  }
  if (_close(fd_) != 0 && ok) ok = fail(writtenTo() + ": the file could not be closed");
  fd_ = -1;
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
  if (way_ == Way::Replace && !renamed_) RemoveFile(partial_);
}

}  // namespace doraviz
