#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/protocol/board_commands.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"

namespace doraviz::test {

// What the end-to-end tests read from a run of doraviz-cli: its lines, the files it named, and
// what a board on its own received from the same command.

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The last `count` lines of `text`; all of them when there are fewer.
inline std::vector<std::string> LastLines(const std::string& text, size_t count) {
  const std::vector<std::string> lines = Lines(text);
  if (lines.size() < count) return lines;
  return std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(count), lines.end());
}

inline bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& each : Lines(text))
    if (each == line) return true;
  return false;
}

// The one file in `folder` named "<type>_<port>_<YYYYMMDD-HHMMSS><extension>"; empty when there is
// none or more than one.
inline std::string FileOf(const std::string& folder, const std::string& type,
                          const std::string& port, const std::string& extension) {
  const std::regex name(type + "_" + port + "_[0-9]{8}-[0-9]{6}\\" + extension);
  std::vector<std::string> matches;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (std::regex_match(entry.path().filename().string(), name))
      matches.push_back(entry.path().string());
  return matches.size() == 1 ? matches.front() : "";
}

// What a board-sim board started with `options` takes from `command PORT args...` run on it
// alone: every byte, in order. The board and the run have a runtime folder of their own, so that
// no other run of the test finds this board: the run goes on beside the test's own, and
// received() waits for its end.
class AloneRun {
 public:
  AloneRun(const std::vector<std::string>& options, const std::string& command,
           const std::vector<std::string>& args, std::chrono::seconds limit)
      : dump_(runtime_.file("alone.bin")),
        board_(runtime_.path(), WithDump(options, dump_)),
        limit_(limit) {
    if (!board_.started()) return;
    std::vector<std::string> cli{DORAVIZ_CLI, command, board_.link()};
    cli.insert(cli.end(), args.begin(), args.end());
    run_ = std::make_unique<RunningProgram>(cli, runtime_.path());
  }

  // Every byte the board took, once the run has ended and the board has stopped.
  std::string received() {
    if (!run_) return "(board-sim did not start)";
    run_->wait(limit_);
    if (board_.terminate() != 0) return "(board-sim failed)";
    return ReadBytes(dump_).value_or("(none)");
  }

 private:
  static std::vector<std::string> WithDump(std::vector<std::string> options,
                                           const std::string& dump) {
    options.insert(options.end(), {"--name", "alone", "--dump-received", dump});
    return options;
  }

  ScratchFolder runtime_;
  std::string dump_;
  BoardSimProcess board_;
  std::chrono::seconds limit_;
  std::unique_ptr<RunningProgram> run_;
};

// The probe and the status query, which come before the operation on every board.
inline std::string ProbeAndStatus() {
  return std::string(board::kProbe) + std::string(board::kStatus);
}

}  // namespace doraviz::test
