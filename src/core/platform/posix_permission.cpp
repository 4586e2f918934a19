/*
 * Turns a refused open of a serial device into advice for the user. The path overload stats the
 * device and looks up the group and user names; the other overload makes no system calls and picks
 * its text from the group id and mode bits. A failed stat yields a general hint.
 */
#include "core/platform/posix_permission.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace doraviz {

namespace {

// Both bits are required: mode 0640 leaves only 0040 of 0060, so joining the group is not
// suggested.
constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;

// The reentrant look-ups: a port may be opened on a worker while another opens one elsewhere.
std::string GroupName(gid_t id) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  // A missing entry returns 0 with `found` null, so both are tested. The name points into `buffer`
  // and is copied out on return.
  if (getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return found->gr_name;
}

std::string UserName(uid_t id) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return found->pw_name;
}

}  // namespace

std::string PermissionDeniedReason(const struct stat& device, const char* groupName,
                                   const char* userName) {
  const std::string id = std::to_string(device.st_gid);
  const std::string group = groupName ? std::string(groupName) : id;
  // Joining the root group, or a group that may not read and write the device, does not help.
  if (device.st_gid == 0 || (device.st_mode & kGroupReadWrite) != kGroupReadWrite)
    return "permission denied (the port's group " + group +
           " may not use it either; a udev rule can give it to a group such as dialout)";
  const std::string user = userName ? std::string(userName) : "$USER";
  return "permission denied (the port belongs to the group " + group +
         ": add the user to it with \"sudo usermod -aG " + group + " " + user +
         "\", then log in again)";
}

std::string PermissionDeniedReason(const std::string& path) {
  struct stat device {};
  if (stat(path.c_str(), &device) != 0)
    return "permission denied (the user may need to join the group that owns the port, "
           "e.g. dialout, then log in again)";
  const std::string group = GroupName(device.st_gid);
  const std::string user = UserName(getuid());
  // Empty names become null, the only value that triggers the fallbacks to the numeric id and
  // $USER.
  return PermissionDeniedReason(device, group.empty() ? nullptr : group.c_str(),
                                user.empty() ? nullptr : user.c_str());
}

}  // namespace doraviz
