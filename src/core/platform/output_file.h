#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "core/link/stop_request.h"

namespace doraviz {

// A file written the way careful editors and package tools write one. Which way is decided when
// it is opened, from what the path names at that moment:
//  - Replace: the bytes go into "<file>.part" beside the file (beside the file a symbolic link
//    points to, so the link stays a link), which has the file's mode (and, for root, its owner
//    and group) and takes the file's name when finished, once its bytes are on the disk. Until
//    then the file keeps its content, and a process that dies leaves every byte written in the
//    partial file.
//  - InPlace: the bytes go into the file itself, emptied by the first write. Taken for a file
//    with more than one hard link (a new file would break them), a file mounted on its own (no
//    rename can replace it), and a writable file in a folder where no partial file can be made.
//  - Direct: the bytes go into something that is not a regular file (a device such as /dev/null,
//    a FIFO with a reader, the pipe /dev/stdout names) as it is, with no partial file.
// Replace and InPlace hold a lock that dies with the process, so a second writer of the same file
// is refused while the first one runs, and a killed run blocks nobody. A folder is never opened,
// a file the user may not write is refused, and a symbolic link is followed only where the system
// itself would follow it: in a folder anyone may write to that keeps others' files (/tmp), only
// a link of the user or of the folder's owner.
class OutputFile {
 public:
  enum class Way { Replace, InPlace, Direct };

  // A write that waits on a FIFO's or a terminal's reader ends once `stop` (when given) is
  // requested, within 50 ms; `stop` must outlive the file.
  explicit OutputFile(const StopRequest* stop = nullptr) : stop_(stop) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { abandon(); }

  // Opens `path` (UTF-8) for writing. Nothing at the path has changed yet. False when it cannot:
  // no name, a folder, no permission, a link that is not followed, a FIFO without a reader, or
  // another writer holds the file; failure() then says why.
  bool open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  Way way() const { return way_; }

  // Hands `size` bytes to the system at once. False when they did not all reach it, also when the
  // stop ended a wait for the reader.
  bool write(const char* data, size_t size);

  // Closes the file; a partial file is flushed to the disk and then takes the file's name, and the
  // folder is flushed after it as far as it can be. False when the flush of the file, the rename
  // or the close failed: the bytes written are then where writtenTo() says. A file that has taken
  // its name is written, whatever the folder's flush gave (a process out of file descriptors
  // cannot open the folder).
  bool finish();

  // Closes the file without finishing it, after a failed write: the bytes written stay where
  // writtenTo() says, and the file keeps its content unless it was written in place.
  void closeUnfinished();

  // Closes the file and leaves the path as it was before open(): the partial file is removed,
  // and a file written in place that has not been written to keeps its content.
  void abandon();

  // Where the bytes written so far are: the partial file, or the file itself.
  const std::string& writtenTo() const {
    return way_ == Way::Replace && !renamed_ ? partial_ : target_;
  }

  // Why the last open() or finish() failed, in words that name the path.
  const std::string& failure() const { return failure_; }

 private:
  int fd_ = -1;
  Way way_ = Way::Replace;
  std::string target_;       // the file the bytes are for, links resolved
  std::string partial_;      // "<target>.part" for Replace
  bool emptyFirst_ = false;  // InPlace: the old content goes at the first write
  bool renamed_ = false;     // Replace: the partial file has taken the file's name
  std::string failure_;
  const StopRequest* stop_;

  bool fail(std::string why) {
    failure_ = std::move(why);
    return false;
  }
};

// True when `path` (UTF-8) names a folder, directly or through links.
bool IsFolder(const std::string& path);

}  // namespace doraviz
