#pragma once

#include <sys/stat.h>

#include <string>

namespace doraviz {

// Why a serial device was refused for lack of permission, and the fix: serial devices belong to a
// group (dialout, uucp, ...) whose members may open them, and a user joins it once, then logs in
// again. `groupName` names the device's group (null when the system does not name it);
// `userName` is the user's login name (null when unknown).
std::string PermissionDeniedReason(const struct stat& device, const char* groupName,
                                   const char* userName);

// The same for the device at `path`, with the group and user names the system gives.
std::string PermissionDeniedReason(const std::string& path);

}  // namespace doraviz
