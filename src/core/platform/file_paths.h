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

// Why the file at `path` (UTF-8) cannot be read, in the operator's words: "no such file",
// "permission denied", "is a folder", "not a regular file"; empty when nothing tells.
std::string WhyFileCannotBeRead(const std::string& path);

// "Can't open <path>" for a file to be read, with the cause after a colon when one is known.
inline std::string CannotOpenText(const std::string& path) {
  const std::string cause = WhyFileCannotBeRead(path);
  return "Can't open " + path + (cause.empty() ? "" : ": " + cause);
}

// Creates the file at `path` (UTF-8), or empties it if it exists, for binary writing: a file the
// user named, such as a trace. Only a regular file is written: a folder, a FIFO, a device or a
// socket at the path is refused at once, never opened to wait on. On POSIX, in a folder anyone
// may write to that keeps others' files (/tmp), another user's symbolic link is not followed and
// another user's file not written, as the records file is kept; a link this user may follow that
// points at nothing makes the file where it points, as a shell's redirection does. Uses the wide
// file API on Windows, so any path the user can choose works. Null when it cannot be created, with
// the reason in `failure`.
std::FILE* CreateFileForWriting(const std::string& path, std::string* failure = nullptr);

// Creates a new file at `path` (UTF-8) for binary writing, never one that is there: a name taken
// by anything (a file, a folder, a link, even one to nothing) sets `taken` and makes nothing.
// Null when nothing was made, with the reason in `failure` unless the name was taken.
std::FILE* CreateNewFile(const std::string& path, bool* taken, std::string* failure);

// Creates a new file for binary writing at `path` (UTF-8) or, when that name is taken, at the first
// free one of "<name>-2<.ext>", "<name>-3<.ext>" and so on; past those, at names no other user can
// foresee. The name made is put in `chosen`. Null when none could be made, with the reason in
// `failure`. For the files a program names in a folder the user chose, where another may have
// put something at the name first.
std::FILE* CreateUnusedFile(const std::string& path, std::string* chosen, std::string* failure);

// The name "<name>-<n><.ext>" for `path` (UTF-8): the number goes before the extension of the last
// part, if it has one.
std::string NumberedPath(const std::string& path, const std::string& number);

// Gives the file at `from` the name `to` (both UTF-8), replacing a file there in one step: `to`
// names either its old content or the new one, never a mix. False when it cannot.
bool RenameReplacing(const std::string& from, const std::string& to);

// Removes the file at `path` (UTF-8). False when it cannot.
bool RemoveFile(const std::string& path);

}  // namespace doraviz
