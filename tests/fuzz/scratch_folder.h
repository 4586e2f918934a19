#pragma once

#include <fstream>
#include <string>

#include "support/scratch_folder.h"

namespace doraviz::fuzz {

// The fuzzing process's own folder, removed when the process ends normally.
inline const std::string& ProcessFolder() {
  static const test::ScratchFolder folder;
  return folder.path();
}

// Writes `bytes` to the file `name` in the process's folder and returns its path.
inline std::string WriteScratchFile(const std::string& name, const std::string& bytes) {
  const std::string path = ProcessFolder() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

}  // namespace doraviz::fuzz
