#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "core/link/stop_request.h"

namespace doraviz {

// The name of the partial file kept beside `path` (UTF-8): "records.partial.csv" for
// "records.csv", "notes.partial" for "notes". It keeps the file's extension, so a spreadsheet
// still opens it, and says that what it holds is not the whole.
inline std::string PartialFileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= start) return path + ".partial";
  return path.substr(0, dot) + ".partial" + path.substr(dot);
}

// A file written the way careful editors and package tools write one: the file's name is given
// only to bytes that were finished. Which way is decided when it is opened, from what the path
// names at that moment:
//  - Replace: the bytes go into the partial file beside the file (PartialFileName; beside the file
//    a symbolic link points to, so the link stays a link), which has the file's mode (and, for
//    root, its owner and group) and takes the file's name when finished, once its bytes are on the
//    disk. Until then the file keeps its content, and a process that dies leaves every byte
//    written in the partial file.
//  - InPlace: for a file with more than one hard link (a new file would break them), a file
//    mounted on its own (no rename can replace it), and a writable file in a folder where no new
//    file can be made. The bytes are held in memory and, where the folder allows, written to the
//    partial file beside it as well; finish() then writes them into the file itself, emptied
//    first, so its links and its mode stay. Until then the file keeps its content; only a crash
//    during that last write leaves it short (the partial file still holds every byte).
//  - Direct: the bytes go into something that is not a regular file (a device such as /dev/null,
//    a FIFO with a reader, the pipe /dev/stdout names), or through the open descriptor that a path
//    such as /dev/stdout or /dev/fd/3 names (so "retrieve PORT /dev/stdout >> log" appends to the
//    log), as it is, with no partial file.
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
  bool isOpen() const { return fd_ >= 0 || targetFd_ >= 0; }
  Way way() const { return way_; }

  // Hands `size` bytes to the system at once. False when they did not all reach it, also when the
  // stop ended a wait for the reader.
  bool write(const char* data, size_t size);

  // Closes the file; the bytes are flushed to the disk and then take the file's name (a partial
  // file is renamed, or the bytes held are written into a file written in place), and the folder
  // is flushed after it as far as it can be. False when the flush of the file, the rename, the
  // write in place or the close failed: the bytes written are then where writtenTo() says. A file
  // that has taken its name is written, whatever the folder's flush gave (a process out of file
  // descriptors cannot open the folder).
  bool finish();

  // Closes the file without finishing it: the file keeps its content, and the bytes written stay,
  // flushed to the disk, in the partial file, which is where writtenTo() says (the partial file
  // beside the file, or, for a file written in place in a folder that takes no new file, one of
  // that name in the temporary folder). Nothing is kept when there is no partial file (Direct), or
  // nothing was written; writtenTo() is then empty.
  void closeUnfinished();

  // Closes the file and leaves the path as it was before open(): the partial file is removed.
  void abandon();

  // Where the bytes written so far are: the partial file, or the file itself once finished, and
  // for Direct. Empty when they are nowhere on the disk.
  const std::string& writtenTo() const { return way_ == Way::Direct || done_ ? target_ : partial_; }

  // Why the last open() or finish() failed, in words that name the path.
  const std::string& failure() const { return failure_; }

 private:
  int fd_ = -1;        // the partial file, or for Direct the thing written into; for InPlace
                       // the file itself when no partial file could be made
  int targetFd_ = -1;  // InPlace: the file itself, held and locked until finish()
  Way way_ = Way::Replace;
  std::string target_;   // the file the bytes are for, links resolved
  std::string partial_;  // the partial file beside it; empty when there is none
  std::string held_;     // InPlace: every byte written, for the file itself at finish()
  size_t written_ = 0;   // bytes written since open()
  bool done_ = false;    // the bytes have taken the file's name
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
