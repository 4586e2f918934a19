#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace doraviz {

// The records file, stored byte for byte as a Windows text-mode stream stores it, on every
// operating system: each LF becomes CR LF, CR and every other byte are stored unchanged.
class CsvFile {
 public:
  CsvFile() = default;
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;
  ~CsvFile() { close(); }

  // Creates the file at `path` (UTF-8), or empties it if it exists. False when it cannot.
  bool create(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }

  // Writes `bytes` with LF stored as CR LF. False once anything failed to reach the file.
  bool write(std::string_view bytes);

  // Flushes and closes. False when any write or the close itself failed (a full disk, say).
  bool close();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace doraviz
