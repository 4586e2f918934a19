#include "core/retrieval/records_file_name.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/link/port_identity.h"
#include "core/platform/file_paths.h"
#include "core/platform/output_file.h"

namespace doraviz {

namespace {

bool UnsafeInFileName(char c) {
  // Where plain char is signed, UTF-8 bytes above 0x7F would be negative and pass for control
  // characters.
  const auto code = static_cast<unsigned char>(c);
  if (code < 0x20 || code == 0x7F) return true;
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

// U+0080..U+009F in UTF-8: controls too, which a terminal showing the name may act on.
bool IsC1Control(std::string_view text, size_t at) {
  return at + 1 < text.size() && static_cast<unsigned char>(text[at]) == 0xC2 &&
         static_cast<unsigned char>(text[at + 1]) <= 0x9F &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80;
}

}  // namespace

std::string SafeFileNamePart(std::string_view text) {
  if (text.empty()) return "_";
  std::string safe;
  safe.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    if (IsC1Control(text, at)) {
      safe += '_';
      ++at;
    } else {
      safe += UnsafeInFileName(text[at]) ? '_' : text[at];
    }
  }
  // Windows strips trailing dots and blanks from a name, so "1Q." and "1Q" would meet.
  for (size_t i = safe.size(); i > 0 && (safe[i - 1] == '.' || safe[i - 1] == ' '); --i)
    safe[i - 1] = '_';
  return safe;
}

std::string FileTimeStamp(const std::tm& at) {
  char stamp[80];  // room for any int, so the format is never cut short
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", at.tm_year + 1900, at.tm_mon + 1,
                at.tm_mday, at.tm_hour, at.tm_min, at.tm_sec);
  return stamp;
}

std::string RecordsFileName(std::string_view typeName, std::string_view port, const std::tm& at,
                            std::string_view extension) {
  return SafeFileNamePart(typeName) + "_" + SafeFileNamePart(ShortPortName(std::string(port))) +
         "_" + FileTimeStamp(at) + std::string(extension);
}

std::vector<std::string> PortLabels(const std::vector<std::string>& ports) {
  std::vector<std::string> labels;
  for (const std::string& port : ports) {
    const std::string safe = SafeFileNamePart(ShortPortName(port));
    std::string label = safe;
    for (int n = 2; std::find(labels.begin(), labels.end(), label) != labels.end(); ++n)
      label = safe + "-" + std::to_string(n);
    labels.push_back(label);
  }
  return labels;
}

namespace {

// Whatever stands at a name takes it, a link to nothing too (a file would be made where the link
// points), and so does a name that cannot be looked at.
bool NameTaken(const std::string& candidate) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::symlink_status(PathFromUtf8(candidate), error);
  return std::filesystem::exists(status) ||
         (error && error != std::errc::no_such_file_or_directory);
}

// `path`, or the first of "NAME-2.EXT", "NAME-3.EXT", ... that `taken` leaves free.
template <typename Taken>
std::string FirstFreeName(const std::string& path, const Taken& taken) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  const size_t split = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
                           ? dot
                           : path.size();
  std::string candidate = path;
  for (int n = 2; taken(candidate); ++n)
    candidate = path.substr(0, split) + "-" + std::to_string(n) + path.substr(split);
  return candidate;
}

}  // namespace

std::string UnusedRecordsPath(const std::string& path) {
  return FirstFreeName(path, [](const std::string& candidate) {
    return NameTaken(candidate) || NameTaken(PartialFileName(candidate));
  });
}

std::string UnusedPath(const std::string& path) {
  return FirstFreeName(path, NameTaken);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  // Avoids a doubled separator: "out/" and "a.csv" give "out/a.csv".
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  return folder + "/" + name;
}

}  // namespace doraviz
