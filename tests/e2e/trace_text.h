#pragma once

#include <regex>
#include <string>

namespace doraviz::test {

// The trace opens with the download command. Its time is whatever the clock said between the
// transfer's start and the command: 0 ms mostly, 1 ms when a millisecond ended in between, more
// on a busy machine.
inline bool OpensWithTheDownloadCommand(const std::string& trace) {
  static const std::regex kFirstEntry(R"(^\([0-9]+ ms\)>>%h,1,115200#\r\n)");
  return std::regex_search(trace, kFirstEntry);
}

}  // namespace doraviz::test
