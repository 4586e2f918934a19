#include "retrieval/csv_file.h"

#include <array>

#include "platform/file_paths.h"

namespace doraviz {

bool CsvFile::create(const std::string& path) {
  close();
  failed_ = false;
  file_ = CreateFileForWriting(path);
  return file_ != nullptr;
}

bool CsvFile::write(std::string_view bytes) {
  if (!file_) return false;
  // Translated through a small staging buffer, so a large record text is never copied whole.
  std::array<char, 8192> staged;
  size_t used = 0;
  for (char c : bytes) {
    if (used + 2 > staged.size()) {
      if (std::fwrite(staged.data(), 1, used, file_) != used) failed_ = true;
      used = 0;
    }
    if (c == '\n') staged[used++] = '\r';
    staged[used++] = c;
  }
  if (used > 0 && std::fwrite(staged.data(), 1, used, file_) != used) failed_ = true;
  return !failed_;
}

bool CsvFile::close() {
  if (!file_) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace doraviz
