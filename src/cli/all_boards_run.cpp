/*
 * Turns the events of a run over many boards into a live table, and the run's result into printed
 * lines and an exit code. run() hands the ledger to the operation; the ledger, built with this
 * object as its view, reports back through the overrides, which change table rows or print above
 * the table. When the operation returns, print() ends the remaining rows, stops the table and
 * writes the outcomes, and an afterword may follow. Rows, probe outcomes and port results share
 * one index, the position in ports_, so the list given to run() must keep that order.
 */
#include "cli/all_boards_run.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/every_board_document.h"
#include "cli/json_output.h"
#include "cli/listed_ports.h"
#include "cli/stop_signals.h"
#include "core/platform/file_paths.h"
#include "core/retrieval/records_file_name.h"

namespace doraviz::cli {

// Creates the folder if it is missing. False, with a message, when it cannot be had.
bool MakeFolder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path path = PathFromUtf8(folder);
  std::filesystem::create_directories(path, error);
  // A folder that already exists is no error and passes here. is_directory writes to `error` as
  // well, so when `error` is still clear below, the path exists but is something other than a
  // folder.
  if (!error && std::filesystem::is_directory(path, error)) return true;
  std::fprintf(stderr, "%s: the folder cannot be created: %s\n", folder.c_str(),
               error ? error.message().c_str() : "a file of that name is in the way");
  return false;
}

std::optional<EveryBoardOptions> TakeEveryBoardOptions(const SplitArgs& split) {
  EveryBoardOptions options;
  options.only = OnlyPattern(split);
  // Without --only an empty pattern is fine; only a given option that yields none is a fault. The
  // fault is merely kept here: the caller must return kUsage for RunCommandLine to print it.
  if (split.has(kOnlyOption) && !options.only) {
    NoteUsageFault("--only needs a pattern");
    return std::nullopt;
  }
  options.reportPath = split.value(kReportOption);
  // value() is empty both for an option not given and for one given an empty word, so has() must
  // tell the two apart.
  if (split.has(kReportOption) && options.reportPath.empty()) {
    NoteUsageFault("--report needs a file");
    return std::nullopt;
  }
  return options;
}

// Members are built in the order the class declares them: ports_ must stay before table_ and
// ledger_, which read the member because the parameter has been moved from by then.
AllBoardsRun::AllBoardsRun(std::vector<std::string> ports, const EveryBoardWords& words,
                           bool namesBoards, int32_t total)
    : ports_(std::move(ports)),
      namesBoards_(namesBoards),
      table_(ProbingRows(ports_), LiveTable::CanRedraw()),
      ledger_(ports_.size(), words, CommandStop(), *this, total) {}

void AllBoardsRun::assumeYes(bool yes) {
  assumeYes_ = yes;
  // Whatever was to be asked was asked before any board was touched; a question a board's
  // operation asks after that gets the safe answer, unless the operator gave --yes.
  ledger_.answerEveryQuestion(yes);
}

int AllBoardsRun::run(Environment& env, const std::vector<PortIdentity>& ports,
                      EveryBoardOperation& operation) {
  result_ = ledger_.finish(operation.run(env, ports, ledger_));
  const int code = print(result_);
  const std::optional<RunAfterword> afterword = operation.afterword();
  return afterword ? printAfterword(*afterword, code) : code;
}

int AllBoardsRun::printAfterword(const RunAfterword& afterword, int code) {
  for (const auto& [index, line] : afterword.boards)
    std::fprintf(TextOut(), "%s: %s: %s\n", ports_[index].c_str(), afterword.caption.c_str(),
                 line.c_str());
  std::fprintf(TextOut(), "%s: %s\n", afterword.caption.c_str(), afterword.summary.c_str());
  std::fflush(TextOut());
  // The afterword's verdict can only turn a success into a failure: a code of 0 becomes 1 when it
  // did not succeed, while a failure or a stop's own code stays as it is.
  if (code != kSuccess) return code;
  return afterword.succeeded ? kSuccess : kFailure;
}

void AllBoardsRun::restarting(size_t index, const BoardRecord& /*record*/) {
  // Type and count are read back from the row, so only the state text changes.
  const BoardRow row = table_.row(index);
  table_.setStatus(index, row.type, row.count, "restarting");
}

void AllBoardsRun::answeredAgain(size_t index, const std::optional<StatusAnswer>& /*after*/,
                                 const std::string& state) {
  table_.finish(index, state);
}

bool AllBoardsRun::confirmed(const std::string& question, const std::string& caption) {
  // On a terminal the operator is asked, unless --yes answered already; elsewhere (a script) the
  // run goes on, as a damaged image does only with --yes.
  if (assumeYes_ || !StdinIsTerminal() || !StderrIsTerminal()) return true;
  // Starts as No and is filled in by reference, so the answer counts only because printAbove runs
  // the function before it returns.
  bool yes = false;
  table_.printAbove([&] { yes = AskOnTerminal(question, caption); });
  return yes;
}

void AllBoardsRun::probeEnded(size_t index, const PortProbe& probe) {
  // Only the row goes: the port still gets its line in allProbed, and print() names it on stderr
  // if it could not be opened.
  if (probe.outcome != ProbeOutcome::Found) table_.hide(index);
}

void AllBoardsRun::allProbed(const std::vector<ProbeOutcome>& outcomes) {
  // allStatusesIn looks up every port in this copy, so it must not be called before this.
  outcomes_ = outcomes;
  table_.printAbove([&] {
    for (size_t i = 0; i < ports_.size(); ++i) {
      const std::string line = ProbeLogLine(ports_[i], outcomes_[i]);
      std::fwrite(line.data(), 1, line.size(), TextOut());
    }
  });
}

void AllBoardsRun::statusIn(size_t index, const std::optional<StatusAnswer>& answer,
                            const BoardRecord& record, const std::string& state) {
  // Without an answer the row keeps the text it had.
  if (answer) table_.setStatus(index, record.type, record.count, state);
}

void AllBoardsRun::allStatusesIn(const std::vector<std::string>& statusLines) {
  // statusLines has an entry per port, not per board found: with a board on the last of three
  // ports only, statusLines[2] is the one printed.
  table_.printAbove([&] {
    for (size_t i = 0; i < ports_.size(); ++i)
      if (outcomes_[i] == ProbeOutcome::Found)
        std::fprintf(TextOut(), "%s: %s\n", ports_[i].c_str(), statusLines[i].c_str());
  });
}

void AllBoardsRun::working(size_t index, const BoardRecord& record, const std::string& state) {
  table_.setStatus(index, record.type, record.count, state);
}

void AllBoardsRun::boardSkipped(size_t index, const std::string& state) {
  table_.finish(index, state);
}

void AllBoardsRun::progressMoved(size_t index, int32_t received) {
  table_.setReceived(index, received);
}

void AllBoardsRun::outcome(size_t index, const BoardRecord& record) {
  // The row has room for the reason of a message only; the whole message comes at the end.
  const std::string& text = record.text;
  // `complete` is tested first, so a board that finished before a stop still reads "done". A
  // message is cut at its first semicolon: "port lost; 3 records kept" shows as "failed: port
  // lost". Without a semicolon, find gives npos and the whole text stays.
  table_.finish(index,
                record.complete ? "done"
                : Interrupted()
                    ? "stopped"
                    : "failed: " + (record.toldByMessage ? text.substr(0, text.find(';')) : text));
}

int AllBoardsRun::print(const EveryBoardResult& result) {
  const EveryBoardWords& words = ledger_.words();
  // A board the stop found before it told an outcome ends its row too.
  for (size_t i = 0; i < result.ports.size(); ++i) {
    const BoardEnd& port = result.ports[i];
    if (port.kind == BoardEnd::Kind::Stopped && !port.endedBeforeFinish)
      table_.finish(i, Interrupted() ? "stopped" : "failed: " + port.where);
  }
  // The lines below go straight to the streams, not through printAbove, so the table has to be
  // stopped first, and after the last rows have ended.
  table_.stop();
  std::vector<size_t> unopened;
  for (size_t i = 0; i < result.ports.size(); ++i) {
    const BoardEnd& port = result.ports[i];
    std::string line;
    // The port stands inside the line only when it will not be put in front: "CAPTION: PORT:
    // reason" without namesBoards_, "PORT TYPE: CAPTION: reason" with it.
    const std::string named = namesBoards_ ? "" : ports_[i] + ": ";
    // `continue` leaves the port without an outcome line; `break` goes on to print one.
    switch (port.kind) {
      case BoardEnd::Kind::CannotOpen:
      case BoardEnd::Kind::Unprobed:
        unopened.push_back(i);
        continue;
      case BoardEnd::Kind::NoBoard:
        continue;
      case BoardEnd::Kind::Skipped:
        line = words.failureCaption + ": " + named + port.where;
        break;
      case BoardEnd::Kind::Stopped:
        line = words.failureCaption + ": " + named + port.where + port.kept;
        break;
      case BoardEnd::Kind::Ended:
        line = port.message;
        break;
    }
    if (namesBoards_)
      line = ports_[i] + (port.record.type.empty() ? "" : " " + port.record.type) + ": " + line;
    std::fprintf(TextOut(), "%s\n", line.c_str());
  }
  // Ports that could not be opened may hold boards: the operator must know which, and why.
  std::fflush(TextOut());
  for (size_t i : unopened)
    std::fprintf(stderr, "%s: %s\n", ports_[i].c_str(), result.ports[i].where.c_str());
  int code = kFailure;
  // Finding no board is a failure even when every port opened, unless a stop gives its own code.
  if (result.boards == 0) {
    std::fprintf(stderr, "%s\n", result.summary.c_str());
    code = InterruptedExitCode().value_or(kFailure);
  } else {
    std::fprintf(TextOut(), "%s\n", result.summary.c_str());
    std::fflush(TextOut());
    // A stop decides the code even if every board completed.
    if (std::optional<int> interrupted = InterruptedExitCode()) {
      ReportInterrupted(words.failureCaption, words.kept);
      code = *interrupted;
    } else {
      code = result.allComplete() ? kSuccess : kFailure;
    }
  }
  for (const BoardEnd& port : result.ports) {
    if (port.record.failedAfterOutcome.empty()) continue;
    std::fprintf(stderr, "%s\n", port.record.failedAfterOutcome.c_str());
    // Only a success is lowered, so a stop's exit code survives; the loop goes on to print every
    // such failure.
    if (code == kSuccess) code = kFailure;
  }
  return code;
}

std::vector<BoardRow> AllBoardsRun::ProbingRows(const std::vector<std::string>& ports) {
  // One row per port in the same order, with no type and a count of 0 until a later event fills
  // them in.
  std::vector<BoardRow> rows;
  for (const std::string& port : ports)
    rows.push_back({ShortPortName(port), "", 0, std::nullopt, "probing", true});
  return rows;
}

}  // namespace doraviz::cli
