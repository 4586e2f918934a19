#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace doraviz {

// A UTF-8 path as the standard library's file calls take it, so that any path works on Windows
// too. Each byte is converted to its char8_t, which reading the string's chars through a char8_t
// pointer would not be allowed to do.
inline std::filesystem::path PathFromUtf8(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// The form of a path that single-byte file calls take: on Windows the path in the ANSI code page,
// elsewhere the path's own UTF-8 bytes. Nothing when a character of `path` has no single-byte
// form there (no best-fit guess is taken: that would name another file).
std::optional<std::string> NarrowPathForm(const std::string& path);

// True when `path` (UTF-8) names an existing regular file, one whose bytes are read as they are.
// A folder, a FIFO, a device (/dev/zero, NUL, COM1) or a socket is not one: read as a file it
// would wait forever for a writer, never end, or read as empty. The check opens none of them, so
// it answers at once.
bool IsRegularFile(const std::string& path);

// Creates the file at `path` (UTF-8), or empties it if it exists, for binary writing. Uses the
// wide file API on Windows, so any path the user can choose works. Null when it cannot be created.
std::FILE* CreateFileForWriting(const std::string& path);

// Gives the file at `from` the name `to` (both UTF-8), replacing a file there in one step: `to`
// names either its old content or the new one, never a mix. False when it cannot.
bool RenameReplacing(const std::string& from, const std::string& to);

// Removes the file at `path` (UTF-8). False when it cannot.
bool RemoveFile(const std::string& path);

}  // namespace doraviz
