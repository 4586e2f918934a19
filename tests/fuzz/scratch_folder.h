#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace doraviz::fuzz {

// A folder of the fuzzing process's own under /tmp, removed when the process ends normally.
class ScratchFolderOwner {
 public:
  ScratchFolderOwner() {
    char pattern[] = "/tmp/doraviz-fuzz-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~ScratchFolderOwner() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline const std::string& ScratchFolder() {
  static const ScratchFolderOwner folder;
  return folder.path();
}

// Writes `bytes` to the file `name` in the scratch folder and returns its path.
inline std::string WriteScratchFile(const std::string& name, const std::string& bytes) {
  const std::string path = ScratchFolder() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

}  // namespace doraviz::fuzz
