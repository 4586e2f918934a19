#include "core/retrieval/csv_file.h"

#include <array>

#include "core/platform/file_paths.h"

namespace doraviz {

std::string PartFilePath(const std::string& path) {
  return path + ".part";
}

bool CsvFile::create(const std::string& path) {
  close();
  failed_ = false;
  path_ = path;
  file_ = CreateFileForWriting(PartFilePath(path));
  return file_ != nullptr;
}

bool CsvFile::write(std::string_view bytes) {
  // After a failure nothing more is written, so the file holds a beginning of the bytes.
  if (!file_ || failed_) return false;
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
  // Handed to the system now, so a process killed later leaves these bytes in the partial file.
  if (std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

bool CsvFile::close() {
  if (!file_) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  // A partial file that could not be written whole never replaces the file.
  if (!failed_ && !RenameReplacing(PartFilePath(path_), path_)) failed_ = true;
  return !failed_;
}

void CsvFile::discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  RemoveFile(PartFilePath(path_));
}

}  // namespace doraviz
