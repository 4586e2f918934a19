// New files at names nothing stands at, on every platform: the numbered names first, then names
// no other user can foresee, so that nobody can use up every name a program would try.
#include <random>

#include "core/platform/file_paths.h"

namespace doraviz {

namespace {

// The numbered names tried before the unforeseeable ones, and how many of those.
constexpr int kNumberedNames = 99;
constexpr int kRandomNames = 100;

std::string RandomSuffix(std::mt19937& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix += kLetters[letter(random)];
  return suffix;
}

}  // namespace

std::string NumberedPath(const std::string& path, const std::string& number) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  const size_t split =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
  return path.substr(0, split) + "-" + number + path.substr(split);
}

std::FILE* CreateUnusedFile(const std::string& path, std::string* chosen, std::string* failure) {
  std::mt19937 random;
  bool seeded = false;
  for (int attempt = 1; attempt <= kNumberedNames + kRandomNames; ++attempt) {
    std::string candidate = path;
    if (attempt > kNumberedNames) {
      if (!seeded) random.seed(std::random_device{}());
      seeded = true;
      candidate = NumberedPath(path, RandomSuffix(random));
    } else if (attempt > 1) {
      candidate = NumberedPath(path, std::to_string(attempt));
    }
    bool taken = false;
    std::FILE* file = CreateNewFile(candidate, &taken, failure);
    if (file) {
      *chosen = candidate;
      return file;
    }
    if (!taken) {
      *chosen = candidate;
      return nullptr;
    }
  }
  *chosen = path;
  if (failure) *failure = "every name tried is taken";
  return nullptr;
}

}  // namespace doraviz
