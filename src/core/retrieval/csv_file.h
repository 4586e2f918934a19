#pragma once

#include <string>
#include <string_view>

#include "core/platform/output_file.h"

namespace doraviz {

// The records file, stored byte for byte as a Windows text-mode stream stores it, on every
// operating system: each LF becomes CR LF, CR and every other byte are stored unchanged.
//
// It is written as OutputFile writes a file: normally into the partial file beside it
// (PartialFileName), each write handed to the system as it is made, the partial file taking the
// file's name when closed, so that until then an existing file keeps its content and a process that
// dies leaves every byte written in the partial file; held until closed and then written in place
// where the file is hard-linked or sits in a folder that takes no new file; directly where it is no
// regular file.
class CsvFile {
 public:
  // A write that waits on the reader of a FIFO or a terminal ends once `stop` (when given) is
  // requested.
  explicit CsvFile(const StopRequest* stop = nullptr) : file_(stop) {}
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;
  ~CsvFile() { close(); }

  // Opens the file at `path` (UTF-8) for writing. False when it cannot: a folder, no
  // permission, or another upload writing the same file; failure() then says why.
  bool create(const std::string& path);
  bool isOpen() const { return file_.isOpen(); }
  // The bytes go straight into what the path names (a device, a FIFO, an open descriptor): there
  // is no old content to keep and no partial file.
  bool writesDirectly() const { return file_.way() == OutputFile::Way::Direct; }

  // Writes `bytes` with LF stored as CR LF, and hands them to the system. False once anything
  // failed to reach the file.
  bool write(std::string_view bytes);

  // Closes the file, the partial file taking the file's name. False when any write, the close
  // or the rename failed (a full disk, say); the bytes that could be written are then where
  // writtenTo() says, and a file that was not written in place keeps its old content.
  bool close();

  // Closes the file leaving it as it was: a partial file is removed.
  void discard();

  // Closes the file without giving the bytes its name, for records that are not all there: the
  // file keeps its content, and the bytes written are kept, flushed to the disk, in the partial
  // file, whose path is returned. For a file written directly the bytes went into it, and its path
  // is returned; empty when nothing could be kept.
  std::string keepUnfinished();

  // Where the bytes written are until the file is closed, and after a failed close.
  const std::string& writtenTo() const { return file_.writtenTo(); }

  // Why the file could not be created, in words that name the path.
  const std::string& failure() const { return file_.failure(); }

 private:
  OutputFile file_;
  bool failed_ = false;
};

}  // namespace doraviz
