#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/platform/file_paths.h"
#include "core/platform/output_file.h"
#include "core/platform/system_error_words.h"
#include "core/platform/win32_wide_text.h"

namespace doraviz {

namespace {

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The system's words for `error`, after the path they concern.
std::string SystemError(const std::string& path, DWORD error) {
  return path + ": " + SystemErrorWords(error);
}

// Opened for writing with no write sharing: a second writer of the same file is refused by the
// system (a sharing violation), and the hold ends with the handle or the process. Readers may
// look in, and the file may be renamed while held. Not inherited by programs started meanwhile.
// -1, with the system's error in `error`, when it cannot be opened.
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

// The full form of `path` that the file calls take at any length ("\\?\C:\..." or
// "\\?\UNC\server\...").
std::optional<std::wstring> FullPath(const std::string& path) {
  auto wide = Utf8ToWide(path);
  if (!wide) return std::nullopt;
  const DWORD size = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide->c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return std::nullopt;
  full.resize(length);
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Gives the file `held` holds the name `path` (a full path, "\\?\..."), replacing a file there,
// while the hold stays.
bool RenameHeld(HANDLE held, const std::wstring& path) {
  // The system's own form of the full path: "\\??\C:\..." or "\\??\UNC\server\...".
  const std::wstring name = L"\\??\\" + path.substr(4);
  HANDLE handle =
      ReOpenFile(held, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, name.data(), name.size() * sizeof(wchar_t));
  const bool renamed = SetFileInformationByHandle(handle, FileRenameInfo, rename,
                                                  static_cast<DWORD>(buffer.size())) != 0;
  const DWORD error = GetLastError();
  CloseHandle(handle);
  SetLastError(error);
  return renamed;
}

bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Writes all of `size` bytes into `fd`.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const unsigned piece = size > 1u << 30 ? 1u << 30 : static_cast<unsigned>(size);
    const int n = _write(fd, data, piece);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The system's folder for temporary files, with its closing backslash (UTF-8); empty when there
// is none.
std::string TemporaryFolder() {
  wchar_t folder[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH + 1) return "";
  return WideToUtf8(std::wstring(folder, length));
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
  partial_ = PartialFileName(path);
  held_.clear();
  written_ = 0;
  done_ = false;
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
  // folder that takes no new file has the bytes held in memory, for the file itself at the end.
  if (HeldByAnother(error)) return fail(path + " is being written by another upload");
  if (!exists || error != ERROR_ACCESS_DENIED) return fail(SystemError(partial_, error));
  way_ = Way::InPlace;
  partial_.clear();
  targetFd_ = OpenHeld(*wideTarget, OPEN_EXISTING, &error);
  if (targetFd_ < 0)
    return fail(HeldByAnother(error) ? path + " is being written by another upload"
                                     : SystemError(path, error));
  return true;
}

bool OutputFile::write(const char* data, size_t size) {
  if (!isOpen()) return false;
  if (way_ == Way::InPlace) held_.append(data, size);
  if (fd_ >= 0 && !WriteAll(fd_, data, size)) return false;
  written_ += size;
  return true;
}

bool OutputFile::finish() {
  if (!isOpen()) return false;
  bool ok = true;
  if (way_ == Way::InPlace) {
    // The one moment the file is short: the bytes held go into it, and reach the disk.
    HANDLE target = reinterpret_cast<HANDLE>(_get_osfhandle(targetFd_));
    if (_chsize(targetFd_, 0) != 0 || !WriteAll(targetFd_, held_.data(), held_.size()) ||
        !FlushFileBuffers(target)) {
      fail(SystemError(target_, GetLastError()));
      closeUnfinished();  // the bytes are kept in the temporary folder
      return false;
    }
    done_ = true;
    if (_close(targetFd_) != 0) ok = fail(target_ + ": the file could not be closed");
    targetFd_ = -1;
    held_.clear();
    return ok;
  }
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  // On the disk before it takes the file's name.
  if (way_ != Way::Direct && !FlushFileBuffers(handle))
    ok = fail(SystemError(writtenTo(), GetLastError()));
  // ReplaceFileW takes the new file only when nobody holds it, so the partial file is first
  // given a name of its own while still held: once it is closed, a second upload opens a new
  // partial file instead of emptying this one.
  const std::string held = partial_ + "~";
  if (ok && way_ == Way::Replace) {
    auto fullHeld = FullPath(held);
    if (fullHeld && RenameHeld(handle, *fullHeld))
      partial_ = held;
    else
      ok = fail(SystemError(partial_, GetLastError()));
  }
  if (way_ == Way::Direct) done_ = true;
  if (_close(fd_) != 0 && ok) ok = fail(writtenTo() + ": the file could not be closed");
  fd_ = -1;
  if (ok && way_ == Way::Replace) {
    auto fullTarget = FullPath(target_);
    auto fullHeld = FullPath(held);
    // ReplaceFileW gives the new file the replaced one's attributes and access rights.
    const bool moved =
        fullTarget && fullHeld &&
        (GetFileAttributesW(fullTarget->c_str()) != INVALID_FILE_ATTRIBUTES
             ? ReplaceFileW(fullTarget->c_str(), fullHeld->c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                            nullptr, nullptr) != 0
             : MoveFileExW(fullHeld->c_str(), fullTarget->c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0);
    if (moved) {
      done_ = true;
    } else {
      ok = fail(SystemError(target_, GetLastError()));
      // Back under the partial file's name, unless a second upload has made a new one there.
      auto fullPartial = FullPath(held.substr(0, held.size() - 1));
      if (fullHeld && fullPartial && MoveFileExW(fullHeld->c_str(), fullPartial->c_str(), 0))
        partial_.pop_back();
    }
  }
  return ok;
}

void OutputFile::closeUnfinished() {
  if (!isOpen()) return;
  if (way_ == Way::InPlace && written_ > 0) {
    // No partial file could be made beside the file: the bytes held are kept in the temporary
    // folder instead.
    const std::string folder = TemporaryFolder();
    const std::string kept = folder + BaseName(PartialFileName(target_));
    auto wideKept = Utf8ToWide(kept);
    DWORD error = 0;
    const int fd = folder.empty() || !wideKept ? -1 : OpenHeld(*wideKept, CREATE_ALWAYS, &error);
    if (fd >= 0) {
      const bool saved = WriteAll(fd, held_.data(), held_.size()) &&
                         FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
      _close(fd);
      if (saved)
        partial_ = kept;
      else
        RemoveFile(kept);
    }
  }
  if (fd_ >= 0 && way_ == Way::Replace) {
    FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd_)));
    _close(fd_);
    fd_ = -1;
    if (written_ == 0) {
      RemoveFile(partial_);  // nothing to keep
      partial_.clear();
    }
  }
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  if (targetFd_ >= 0) _close(targetFd_);
  targetFd_ = -1;
  held_.clear();
}

void OutputFile::abandon() {
  if (!isOpen()) return;
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  if (targetFd_ >= 0) _close(targetFd_);
  targetFd_ = -1;
  held_.clear();
  if (way_ == Way::Replace && !done_ && !partial_.empty()) RemoveFile(partial_);
}

}  // namespace doraviz
