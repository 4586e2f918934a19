/*
 * Locates, creates and lists the per-user folder of virtual port links. Creating and listing build
 * the same paths and apply the same ownership check to both folder levels. A failed check stops
 * creation with a reason, but makes listing return no ports.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/platform/port_list.h"
#include "core/platform/virtual_ports.h"

namespace doraviz {

namespace {

std::string BaseDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty value counts as unset; it would otherwise give "/doraviz" at the root.
  if (runtime && *runtime) return std::string(runtime) + "/doraviz";
  return "/tmp/doraviz-" + std::to_string(geteuid());
}

// A directory only this user can change: a real directory (no symlink), ours, not writable by
// group or others. /tmp is shared, so a directory there may have been made by someone else.
bool IsPrivateDirectory(const std::string& path, std::string* error) {
  struct stat info {};
  // lstat does not follow a symlink, so a link to a directory fails the type test below.
  if (lstat(path.c_str(), &info) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH))) {
    if (error) *error = path + ": not a directory of this user alone";
    return false;
  }
  return true;
}

bool MakePrivateDirectory(const std::string& path, std::string* error) {
  // An existing path is no error yet: the check below decides whether it is acceptable.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  return IsPrivateDirectory(path, error);
}

}  // namespace

std::string VirtualPortsDirectory() {
  return BaseDirectory() + "/ports";
}

bool MakeVirtualPortsDirectory(std::string* error) {
  // The base comes first, as mkdir creates one level only.
  return MakePrivateDirectory(BaseDirectory(), error) &&
         MakePrivateDirectory(VirtualPortsDirectory(), error);
}

std::vector<std::string> ListVirtualPorts() {
  std::vector<std::string> ports;
  const std::string directory = VirtualPortsDirectory();
  // The base counts too: whoever can write there could swap the ports folder.
  if (!IsPrivateDirectory(BaseDirectory(), nullptr) || !IsPrivateDirectory(directory, nullptr))
    return ports;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return ports;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;  // hidden: a link being put in place
    const std::string path = directory + "/" + entry->d_name;
    struct stat link {
    }, target{};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) continue;
    // stat follows the link, so one whose terminal has gone is skipped here.
    if (stat(path.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), NaturalNameLess);
  for (const std::string& name : names) ports.push_back(directory + "/" + name);
  return ports;
}

}  // namespace doraviz
