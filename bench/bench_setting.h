#pragma once

// What a benchmark runs in and prints beside its table: a runtime folder of its own, and the
// machine's load.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace doraviz::bench {

// A new folder `prefix`-PID-`part` in the system's temporary folder for the virtual ports and
// files of one part, published to this process and its children through XDG_RUNTIME_DIR, so the
// port list holds the part's boards (and the machine's own serial ports) only.
inline std::string FreshRuntime(const std::string& prefix, const std::string& part) {
  const auto folder = std::filesystem::temp_directory_path() /
                      (prefix + "-" + std::to_string(getpid()) + "-" + part);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  return folder.string();
}

// The load averages over 1, 5 and 15 minutes: "0.52 0.58 0.59".
inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace doraviz::bench
