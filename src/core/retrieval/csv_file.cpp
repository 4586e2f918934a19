#include "core/retrieval/csv_file.h"

#include <array>

namespace doraviz {

bool CsvFile::create(const std::string& path) {
  close();
  failed_ = false;
  return file_.open(path);
}

bool CsvFile::write(std::string_view bytes) {
  // After a failure nothing more is written, so the file holds a beginning of the bytes.
  if (!file_.isOpen() || failed_) return false;
  // Translated through a small staging buffer, so a large record text is never copied whole.
  std::array<char, 8192> staged;
  size_t used = 0;
  for (char c : bytes) {
    if (used + 2 > staged.size()) {
      if (!file_.write(staged.data(), used)) failed_ = true;
      used = 0;
      if (failed_) return false;
    }
    if (c == '\n') staged[used++] = '\r';
    staged[used++] = c;
  }
  // Handed to the system now, so a process killed later leaves these bytes in the file.
  if (used > 0 && !file_.write(staged.data(), used)) failed_ = true;
  return !failed_;
}

bool CsvFile::close() {
  if (!file_.isOpen()) return !failed_;
  // A partial file that could not be written whole never replaces the file.
  if (failed_)
    file_.closeUnfinished();
  else if (!file_.finish())
    failed_ = true;
  return !failed_;
}

void CsvFile::discard() {
  file_.abandon();
}

std::string CsvFile::keepUnfinished() {
  file_.closeUnfinished();
  return file_.writtenTo();
}

}  // namespace doraviz
