#include "core/platform/posix_links.h"

#include <unistd.h>

namespace doraviz {

namespace {

// In a folder anyone may write to that keeps others' files (sticky), only what this user or the
// folder's owner made there: anything else may have been planted by another user. Nothing when
// the folder cannot be looked at.
bool OfThisUserOrTheFoldersOwner(const std::string& path, uid_t entryOwner) {
  struct stat folder {};
  if (::stat(FolderOf(path).c_str(), &folder) != 0) return false;
  if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return entryOwner == geteuid() || entryOwner == folder.st_uid;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool MayFollow(const std::string& link, const struct stat& linkStatus) {
  return OfThisUserOrTheFoldersOwner(link, linkStatus.st_uid);
}

bool MayWriteInto(const std::string& file, const struct stat& status) {
  return OfThisUserOrTheFoldersOwner(file, status.st_uid);
}

std::optional<std::string> FollowLinks(std::string path, std::string* refused) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (!MayFollow(path, status)) {
      *refused = path;
      return std::nullopt;
    }
    std::string target(static_cast<size_t>(status.st_size) + 256, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return path;
    target.resize(static_cast<size_t>(length));
    if (target.front() != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return path;  // a loop of links: opening it says so
}

}  // namespace doraviz
