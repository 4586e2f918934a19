#include "platform/file_paths.h"

namespace doraviz {

// The file system takes the path's bytes as they are: UTF-8 names, non-ASCII folders included.
std::optional<std::string> NarrowPathForm(const std::string& path) {
  return path;
}

std::FILE* CreateFileForWriting(const std::string& path) {
  return std::fopen(path.c_str(), "wb");
}

}  // namespace doraviz
