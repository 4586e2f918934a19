#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "sim/board_config.h"
#include "support/upload_files.h"

namespace doraviz::test {

// Waits until the file at `path` holds at least `bytes` bytes; false after 20 s.
inline bool WaitForSize(const std::string& path, off_t bytes) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  struct stat info {};
  while (std::chrono::steady_clock::now() < end) {
    if (stat(path.c_str(), &info) == 0 && info.st_size >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The records file of a complete upload of `count` records from board-sim.
inline std::string WholeRecordsFile(int count) {
  std::string sent;
  for (const std::string& record : sim::MakeRecords(count)) sent += record + "\r\n";
  return sim::BoardConfig{}.header + "\r" + TextModeBytes(sent);
}

}  // namespace doraviz::test
