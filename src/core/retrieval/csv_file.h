#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace doraviz {

// The partial file beside a records file: "<path>.part".
std::string PartFilePath(const std::string& path);

// The records file, stored byte for byte as a Windows text-mode stream stores it, on every
// operating system: each LF becomes CR LF, CR and every other byte are stored unchanged.
//
// The bytes go first into "<path>.part" beside the file, each write flushed to the system as it
// is made, and the partial file takes the file's name only when it is closed: until then an
// existing file keeps its content, and a process that dies leaves every byte written so far in
// the partial file.
class CsvFile {
 public:
  CsvFile() = default;
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;
  ~CsvFile() { close(); }

  // Creates "<path>.part" (UTF-8), or empties it if it exists. False when it cannot.
  bool create(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }

  // Writes `bytes` with LF stored as CR LF, and hands them to the system. False once anything
  // failed to reach the file.
  bool write(std::string_view bytes);

  // Closes the partial file and gives it the file's name, replacing the file. False when any
  // write, the close or the rename failed (a full disk, say); the file then keeps its old
  // content and the partial file what could be written.
  bool close();

  // Closes the partial file and removes it: the file keeps its old content.
  void discard();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
};

}  // namespace doraviz
