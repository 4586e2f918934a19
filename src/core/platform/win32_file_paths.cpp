#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "core/platform/file_paths.h"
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

bool IsRegularFile(const std::string& path) {
  auto wide = Utf8ToWide(path);
  if (!wide || wide->empty()) return false;
  // Device names (NUL, CON, COM1, also behind a folder or with an extension, on older systems) and
  // pipes live in the device namespace, which the full path shows; they are refused without being
  // opened.
  const DWORD fullSize = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (fullSize == 0) return false;
  std::wstring full(fullSize, L'\0');
  const DWORD fullLength = GetFullPathNameW(wide->c_str(), fullSize, full.data(), nullptr);
  if (fullLength == 0 || fullLength >= fullSize) return false;
  full.resize(fullLength);
  if (full.rfind(L"\\\\.\\", 0) == 0) return false;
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

std::FILE* CreateFileForWriting(const std::string& path) {
  auto wide = Utf8ToWide(path);
  if (!wide) return nullptr;
  // Not inheritable, as close-on-exec elsewhere: a program started while an upload runs (the
  // editor, say) must not keep the records file open.
  const int fd = _wopen(wide->c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                        _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (!file) _close(fd);
  return file;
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
