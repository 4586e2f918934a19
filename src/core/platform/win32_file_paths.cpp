#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/file_paths.h"

namespace doraviz {

namespace {

std::optional<std::wstring> Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return wide;
}

}  // namespace

std::optional<std::string> NarrowPathForm(const std::string& path) {
  auto wide = Widen(path);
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

std::FILE* CreateFileForWriting(const std::string& path) {
  auto wide = Widen(path);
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

}  // namespace doraviz
