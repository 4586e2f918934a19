#include "cli/all_boards_run.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/command.h"
#include "cli/stop_signals.h"
#include "core/platform/file_paths.h"
#include "core/retrieval/records_file_name.h"
#include "core/text/byte_text.h"

namespace doraviz::cli {

// Creates the folder if it is missing. False, with a message, when it cannot be had.
bool MakeFolder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path path = PathFromUtf8(folder);
  std::filesystem::create_directories(path, error);
  if (!error && std::filesystem::is_directory(path, error)) return true;
  std::fprintf(stderr, "%s: the folder cannot be created: %s\n", folder.c_str(),
               error ? error.message().c_str() : "a file of that name is in the way");
  return false;
}

AllBoardsRun::AllBoardsRun(const std::vector<std::string>& ports, const EveryBoardWords& words,
                           bool namesBoards)
    : ports_(ports),
      words_(words),
      namesBoards_(namesBoards),
      table_(ProbingRows(ports), LiveTable::CanRedraw()),
      keptAfterStop_(ports.size()),
      failedAfterOutcome_(ports.size()),
      outcomes_(ports.size()),
      statusLines_(ports.size()),
      types_(ports.size()),
      probesLeft_(ports.size()) {
  for (size_t i = 0; i < ports.size(); ++i)
    reporters_.push_back(
        std::make_unique<RowReporter>(table_, i, words_.failureCaption, words_.unended));
}

void AllBoardsRun::probed(size_t index, const PortProbe& probe) {
  if (probe.outcome != ProbeOutcome::Found) table_.hide(index);
  std::lock_guard lock(mutex_);
  outcomes_[index] = probe.outcome;
  if (probe.outcome == ProbeOutcome::Found) ++statusesLeft_;
  if (--probesLeft_ == 0) {
    table_.printAbove([&] {
      for (size_t i = 0; i < ports_.size(); ++i) {
        const std::string line = ProbeLogLine(ports_[i], outcomes_[i]);
        std::fwrite(line.data(), 1, line.size(), stdout);
      }
    });
    printStatusLinesWhenAllIn();
  }
}

void AllBoardsRun::statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                               const std::string& error, int32_t count) {
  if (answer) {
    // A count the board's status was to give is unknown when the status was not understood.
    const bool countKnown = answer->status || !words_.countFromStatus;
    table_.setStatus(index, TypeName(*answer), countKnown ? std::optional(count) : std::nullopt,
                     words_.beforeWork.empty() ? words_.working : words_.beforeWork);
  } else {
    reporters_[index]->failSilently(error);  // its operation never started: counts as failed
  }
  std::lock_guard lock(mutex_);
  // A status exchange that a stop cut off failed for that reason alone.
  statusLines_[index] = answer          ? answer->line
                        : Interrupted() ? "no status (stopped)"
                                        : "no status (" + error + ")";
  if (answer) types_[index] = TypeName(*answer);
  --statusesLeft_;
  printStatusLinesWhenAllIn();
}

void AllBoardsRun::skipped(size_t index, const std::string& why) {
  table_.finish(index, "skipped: " + why);
}

int AllBoardsRun::finishPorts(const std::vector<PortEnd>& ends) {
  int code = printOutcomes(ends);
  for (const std::string& line : failedAfterOutcome_) {
    if (line.empty()) continue;
    std::fprintf(stderr, "%s\n", line.c_str());
    if (code == kSuccess) code = kFailure;
  }
  return code;
}

int AllBoardsRun::printOutcomes(const std::vector<PortEnd>& ends) {
  // A board the stop found before it told an outcome ends its row too.
  for (size_t i = 0; i < ends.size(); ++i)
    if (ends[i].probe.outcome == ProbeOutcome::Found && ends[i].stopped)
      reporters_[i]->failSilently(stoppedWhere(i, ends[i]));
  table_.stop();
  size_t boards = 0, complete = 0, skipped = 0;
  std::vector<size_t> unopened;
  for (size_t i = 0; i < ends.size(); ++i) {
    const PortEnd& end = ends[i];
    if (end.probe.outcome == ProbeOutcome::CannotOpen) unopened.push_back(i);
    if (end.probe.outcome != ProbeOutcome::Found) continue;
    ++boards;
    std::string line;
    if (!end.skipped.empty()) {
      line = words_.failureCaption + ": " + (namesBoards_ ? "" : ports_[i] + ": ") +
             "skipped: " + end.skipped;
      ++skipped;
    } else if (end.stopped && !reporters_[i]->complete()) {
      // Its own failure followed from the stop: it says where the stop found the board.
      line = words_.failureCaption + ": " + (namesBoards_ ? "" : ports_[i] + ": ") +
             stoppedWhere(i, end) + keptAfterStop_[i];
    } else {
      line = reporters_[i]->outcomeLine();
    }
    if (namesBoards_) {
      std::lock_guard lock(mutex_);
      line = ports_[i] + (types_[i].empty() ? "" : " " + types_[i]) + ": " + line;
    }
    std::printf("%s\n", line.c_str());
    if (reporters_[i]->complete()) ++complete;
  }
  // Ports that could not be opened may hold boards: the operator must know which, and why.
  std::fflush(stdout);
  for (size_t i : unopened)
    std::fprintf(stderr, "%s: %s\n", ports_[i].c_str(), ProbeOutcomeText(ends[i].probe).c_str());
  const std::string summary =
      EveryBoardSummary(complete, boards, unopened.size(), words_, 0, skipped);
  if (boards == 0) {
    std::fprintf(stderr, "%s\n", summary.c_str());
    return InterruptedExitCode().value_or(kFailure);
  }
  std::printf("%s\n", summary.c_str());
  std::fflush(stdout);
  if (std::optional<int> code = InterruptedExitCode()) {
    ReportInterrupted(words_.failureCaption, words_.kept);
    return *code;
  }
  return complete == boards && unopened.empty() ? kSuccess : kFailure;
}

std::string AllBoardsRun::stoppedWhere(size_t index, const PortEnd& end) const {
  const BoardRow row = table_.row(index);
  return StoppedWhere(end, words_, row.received, row.count);
}

std::string AllBoardsRun::TypeName(const StatusAnswer& answer) {
  return StatusTypeName(answer);
}

std::vector<BoardRow> AllBoardsRun::ProbingRows(const std::vector<std::string>& ports) {
  std::vector<BoardRow> rows;
  for (const std::string& port : ports)
    rows.push_back({PortFileName(port), "", 0, std::nullopt, "probing", true});
  return rows;
}

void AllBoardsRun::printStatusLinesWhenAllIn() {
  if (probesLeft_ != 0 || statusesLeft_ != 0 || statusesPrinted_) return;
  statusesPrinted_ = true;
  table_.printAbove([&] {
    for (size_t i = 0; i < ports_.size(); ++i)
      if (outcomes_[i] == ProbeOutcome::Found)
        std::printf("%s: %s\n", ports_[i].c_str(), statusLines_[i].c_str());
  });
}

}  // namespace doraviz::cli
