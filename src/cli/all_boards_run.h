#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/live_table.h"
#include "cli/row_reporter.h"
#include "core/discovery/probe_boards.h"
#include "core/status/status_query.h"

namespace doraviz::cli {

// Creates the folder of a run's files if it is missing. False, with a message, when it cannot be
// had.
bool MakeFolder(const std::string& folder);
// The UTF-8 path of the file `name` in `folder`.
std::string InFolder(const std::string& folder, const std::string& name);
// The port part of each port's file name, made safe; two ports whose parts would meet (ttyUSB0
// in two folders) keep apart as "ttyUSB0" and "ttyUSB0-2".
std::vector<std::string> PortLabels(const std::vector<std::string>& ports);

// The words of one command that works every board at once.
struct AllBoardsWords {
  std::string failureCaption;  // a failure told without a message: "Upload aborted"
  std::string unended;         // an operation that never told its end: "the upload did not end"
  std::string notStarted;  // a board a stop kept from its operation: "stopped before the upload"
  std::string working;     // the row's state while the operation runs: "uploading"
  std::string unit;        // what the row counts: "records"
  std::string summary;     // after "n of m ": "boards uploaded completely"
  std::string kept;        // after a stop: what each board kept
  // A board stopped once its row's count was complete ("stopped after the image, before the burn
  // command"); empty: "stopped at n of n <unit>" as at any other count.
  std::string stoppedWhenAllSent = {};
  bool namesBoards = false;  // each outcome line starts with the board's port and type
};

// How the work on one listed port ended, as the command's results tell it.
struct PortEnd {
  PortProbe probe;
  bool statusAsked = false;   // the status exchange began (it may have failed)
  bool started = false;       // the operation was run on the board
  bool stopped = false;       // a stop had come when the port's worker ended
  std::string keptAfterStop;  // what a stopped board kept, after its line: "; ..."
};

// The PortEnd of each port of an OnEveryBoardAtOnce (or a result of the same fields).
template <typename PortResults, typename Started>
std::vector<PortEnd> PortEnds(const PortResults& ports, const Started& started) {
  std::vector<PortEnd> ends;
  for (const auto& port : ports)
    ends.push_back(
        {port.probe, port.status || !port.statusError.empty(), started(port), port.stopped, ""});
  return ends;
}

// One run of a command on every board at once (retrieve-all, shortcuts-all, firmware-all) as its
// workers report it: the live table, each board's reporter, and the probe log and status lines,
// printed on stdout in the order of the port list once the last port's probe, and then the last
// board's status, is in. The command's observer hands the workers' calls on to it.
class AllBoardsRun {
 public:
  AllBoardsRun(const std::vector<std::string>& ports, AllBoardsWords words);

  void probed(size_t index, const PortProbe& probe);
  // `count` is the row's total: records to upload, entries to send.
  void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                   const std::string& error, int32_t count);
  RowReporter& reporter(size_t index) { return *reporters_[index]; }
  LiveTable& table() { return table_; }

  // After the workers: the table's last state, then one outcome line per board found, each port
  // that could not be opened with its cause (on stderr), and the count. A board that a stop cut
  // short says where it stopped. Returns the exit code: 0 only when every board found succeeded
  // and every port could be opened.
  int finish(const std::vector<PortEnd>& ends);

  // The type name of the status line: the board's bytes as text, or "????" for a rejected reply.
  static std::string TypeName(const StatusAnswer& answer);

 private:
  static std::vector<BoardRow> ProbingRows(const std::vector<std::string>& ports);
  // Where the board on port `index` stopped: "stopped during the status query", ...
  std::string stoppedWhere(size_t index, const PortEnd& end) const;
  // Called with mutex_ held.
  void printStatusLinesWhenAllIn();

  const std::vector<std::string>& ports_;
  const AllBoardsWords words_;
  LiveTable table_;
  std::vector<std::unique_ptr<RowReporter>> reporters_;

  mutable std::mutex mutex_;  // guards what follows
  std::vector<ProbeOutcome> outcomes_;
  std::vector<std::string> statusLines_;
  std::vector<std::string> types_;
  size_t probesLeft_;
  size_t statusesLeft_ = 0;
  bool statusesPrinted_ = false;
};

}  // namespace doraviz::cli
