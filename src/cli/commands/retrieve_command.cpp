// retrieve: the board's records uploaded into a file.
#include <cstdio>

#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/stop_signals.h"
#include "core/platform/output_file.h"
#include "core/retrieval/upload.h"
#include "core/status/status_query.h"

namespace doraviz::cli {

namespace {

int RunRetrieve(Environment& env, const CommandArgs& words) {
  const std::optional<std::vector<std::string>> args = PositionalArgs(words, 2);
  if (!args) return kUsage;
  const std::string& portName = (*args)[0];
  const std::string& path = (*args)[1];
  CliReporter reporter;

  // The status query before the upload gives the progress its range, and tells the upload how
  // many records to expect and how many the board can hold. A path that is refused anyway is
  // refused before the board hears anything.
  int32_t progressHigh = 1;
  std::optional<BoardStatus> board;
  if (!path.empty() && !UploadPathProblem(path) && !IsFolder(path)) {
    if (std::optional<StatusAnswer> answer = AskBoardStatus(env, portName)) {
      progressHigh = answer->recordCount();
      board = answer->status;
    }
  }

  std::string error;
  std::optional<UploadJob> job = PrepareUpload(env, portName, path, progressHigh, reporter, &error);
  if (job) job->board = board;
  UploadOutcome outcome;
  std::string failure;
  const int code =
      job ? UploadThreadProc(std::move(*job), reporter, env.clock, &failure, &outcome) : 1;
  if (code != 0 && Interrupted()) {
    ReportInterrupted(kUploadAbortedCaption,
                      !outcome.partialPath.empty()
                          ? path + " was left as it was; the records received so far are in " +
                                outcome.partialPath
                      : outcome.fileWritten
                          ? "the records received so far were written to " + path
                          : "no record was written; " + path + " was left as it was");
  } else if (!job) {
    if (!reporter.failed()) std::fprintf(stderr, "%s\n", error.c_str());
  } else if (code != 0 && !failure.empty()) {
    // A failure told only here kept nothing: the file is as it was.
    std::fprintf(stderr, "%s: %s; %s was left as it was\n", portName.c_str(), failure.c_str(),
                 path.c_str());
  }
  return code == 0 ? kSuccess : kFailure;
}

}  // namespace

extern const Command kRetrieveCommand{
    "retrieve", "retrieve PORT FILE           upload the records into FILE", RunRetrieve};

}  // namespace doraviz::cli
