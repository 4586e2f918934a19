#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace doraviz {

// The folder part of `path`: "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path);

// The rule the kernel keeps for links when fs.protected_symlinks is on, kept here whatever that
// setting says: in a folder that anyone may write to and that keeps others' files (sticky, as
// /tmp is), only a link owned by this user or by the folder's owner is followed. Elsewhere every
// link is, as its folder's owner alone could have made it. `linkStatus` is the link's lstat().
bool MayFollow(const std::string& link, const struct stat& linkStatus);

// The same rule for a file a program opens for writing (fs.protected_regular): in such a folder,
// only a file of this user or of the folder's owner. `status` is the file's lstat().
bool MayWriteInto(const std::string& file, const struct stat& status);

// The file `path` names once the symbolic links in its last part are followed; `path` itself when
// that is no link. A link to nothing gives the file it would create. Nothing when a link on the
// way is one the system would not follow (MayFollow); `refused` then names it.
std::optional<std::string> FollowLinks(std::string path, std::string* refused);

}  // namespace doraviz
