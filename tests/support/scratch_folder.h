#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace doraviz::test {

// The path named by UTF-8 text. A path made from a plain string takes it in the system's narrow
// encoding, which on Windows is the ANSI code page, not UTF-8.
inline std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A new, empty folder of its own in the system's temporary folder, removed with everything in it
// when the object goes. A folder left behind by an earlier process of the same id is never reused.
class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    const std::string prefix = "doraviz-test-" + std::to_string(getpid()) + "-";
    do {
      path_ = base / (prefix + std::to_string(counter++));
    } while (!std::filesystem::create_directory(path_));  // throws when it cannot be made
    text_ = Utf8Text(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's UTF-8 path.
  const std::string& path() const { return text_; }
  // The UTF-8 path of `name` in the folder.
  std::string file(const std::string& name) const { return Utf8Text(path_ / Utf8Path(name)); }

 private:
  std::filesystem::path path_;
  std::string text_;
};

}  // namespace doraviz::test
