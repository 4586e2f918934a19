#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <string>
#include <utility>

#include "core/platform/file_paths.h"
#include "core/platform/system_error_words.h"
#include "core/platform/win32_wide_text.h"

namespace doraviz {

std::optional<std::string> NarrowPathForm(const std::string& path) {
  auto wide = Utf8ToWide(path);
  if (!wide) return std::nullopt;
  if (wide->empty()) return std::string();
  // Where the ANSI code page is UTF-8, the path's own bytes are its narrow form; the conversion
  // below would refuse every path there, as UTF-8 takes neither the flag nor the default check.
  if (GetACP() == CP_UTF8) return path;
  BOOL usedDefault = FALSE;
  int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide->data(),
                                 static_cast<int>(wide->size()), nullptr, 0, nullptr, &usedDefault);
  if (size <= 0 || usedDefault) return std::nullopt;
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide->data(), static_cast<int>(wide->size()),
                      narrow.data(), size, nullptr, &usedDefault);
  if (usedDefault) return std::nullopt;
  return narrow;
}

namespace {

// Device names (NUL, CON, COM1, also behind a folder or with an extension, on older systems) and
// pipes live in the device namespace, which the full path shows: they are refused without being
// opened. True too when the full path cannot be had.
bool InDeviceNamespace(const std::wstring& wide) {
  const DWORD fullSize = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (fullSize == 0) return true;
  std::wstring full(fullSize, L'\0');
  const DWORD fullLength = GetFullPathNameW(wide.c_str(), fullSize, full.data(), nullptr);
  if (fullLength == 0 || fullLength >= fullSize) return true;
  full.resize(fullLength);
  return full.rfind(L"\\\\.\\", 0) == 0;
}

}  // namespace

bool IsRegularFile(const std::string& path) {
  auto wide = Utf8ToWide(path);
  if (!wide || wide->empty() || InDeviceNamespace(*wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  // What is left is a file of a file system; only a disk file reads as its bytes.
  HANDLE handle = CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  CloseHandle(handle);
  return disk;
}

std::string WhyFileCannotBeRead(const std::string& path) {
  auto wide = Utf8ToWide(path);
  if (!wide || wide->empty()) return "no such file";
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH)
      return "no such file";
    if (error == ERROR_ACCESS_DENIED) return "permission denied";
    return {};
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder";
  if (!IsRegularFile(path)) return "not a regular file";
  HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_ACCESS_DENIED ? "permission denied" : std::string();
  CloseHandle(handle);
  return {};
}

namespace {

std::FILE* Failed(std::string* failure, std::string why) {
  if (failure) *failure = std::move(why);
  return nullptr;
}

// Opens `wide` for writing with `disposition`, not inherited by programs started meanwhile (as
// close-on-exec elsewhere: the editor, say, must not keep the file open), as a stream once it is
// known to be a disk file. `taken` is set when CREATE_NEW found the name taken.
std::FILE* OpenForWriting(const std::wstring& wide, DWORD disposition, bool* taken,
                          std::string* failure) {
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Taken by whatever stands there: a folder answers otherwise than a file does.
    if (taken)
      *taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
               (disposition == CREATE_NEW &&
                GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES);
    return Failed(failure, SystemErrorWords(error));
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return Failed(failure, "it is not a regular file");
  }
  // Emptied only now that it is known to be a file (CREATE_ALWAYS would empty it first).
  if (disposition == OPEN_ALWAYS && !SetEndOfFile(handle)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    return Failed(failure, SystemErrorWords(error));
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return Failed(failure, SystemErrorWords(ERROR_TOO_MANY_OPEN_FILES));
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (!file) {
    _close(fd);
    return Failed(failure, SystemErrorWords(ERROR_NOT_ENOUGH_MEMORY));
  }
  return file;
}

}  // namespace

std::FILE* CreateFileForWriting(const std::string& path, std::string* failure) {
  if (path.empty()) return Failed(failure, "no file name was given");
  auto wide = Utf8ToWide(path);
  if (!wide) return Failed(failure, SystemErrorWords(ERROR_INVALID_NAME));
  // Looked at before it is opened: a device (NUL, COM1) or a pipe is refused without being opened.
  if (InDeviceNamespace(*wide)) return Failed(failure, "it is not a regular file");
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Failed(failure, "it is a folder");
  if (attributes != INVALID_FILE_ATTRIBUTES && !IsRegularFile(path))
    return Failed(failure, "it is not a regular file");
  return OpenForWriting(*wide, OPEN_ALWAYS, nullptr, failure);
}

std::FILE* CreateNewFile(const std::string& path, bool* taken, std::string* failure) {
  *taken = false;
  if (path.empty()) return Failed(failure, "no file name was given");
  auto wide = Utf8ToWide(path);
  if (!wide) return Failed(failure, SystemErrorWords(ERROR_INVALID_NAME));
  // CREATE_NEW: a new file or none; whatever stands at the name (a link, to nothing too) is left
  // be.
  return OpenForWriting(*wide, CREATE_NEW, taken, failure);
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  auto wideFrom = Utf8ToWide(from);
  auto wideTo = Utf8ToWide(to);
  if (!wideFrom || !wideTo) return false;
  return MoveFileExW(wideFrom->c_str(), wideTo->c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const std::string& path) {
  auto wide = Utf8ToWide(path);
  return wide && DeleteFileW(wide->c_str()) != 0;
}

}  // namespace doraviz
