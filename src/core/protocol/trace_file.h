#pragma once

#include <cstdio>
#include <string_view>

#include "core/protocol/link_trace.h"

namespace doraviz {

// The link log written to a trace file entry by entry, each handed to the system as it is
// made and in one write, so an update that is killed leaves the exchange up to that moment in
// whole entries. Closed on every way out.
class TraceFile final : public LinkLog {
 public:
  explicit TraceFile(std::FILE* file) : file_(file) {
    // Every entry fits the buffer (the longest, a hex dump of 256 bytes, is some 800), so the
    // flush after it hands the whole entry to the system at once.
    std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  }
  ~TraceFile() override { close(); }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  void append(std::string_view entry) override {
    if (std::fwrite(entry.data(), 1, entry.size(), file_) != entry.size() ||
        std::fflush(file_) != 0)
      failed_ = true;
  }
  // False when an entry or the close failed.
  bool close() {
    if (file_ && std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
  }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  std::FILE* file_;
  bool failed_ = false;
};

// Where the exchange is traced: the trace file when one was asked for, else nowhere.
class DiscardedLog final : public LinkLog {
 public:
  void append(std::string_view) override {}
  void appendReceived(std::string_view, std::string_view) override {}
};

}  // namespace doraviz
