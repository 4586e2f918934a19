// retrieve: the board's records uploaded into a file.
#include <cstdio>

#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/json_output.h"
#include "cli/stop_signals.h"
#include "core/platform/output_file.h"
#include "core/retrieval/records_json.h"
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
  // many records to expect and how many the board can hold; under --json it names the board in
  // the document. A path that is refused anyway is refused before the board hears anything.
  int32_t progressHigh = 1;
  std::optional<BoardStatus> board;
  BoardBeforeOperation before;
  before.opened = true;  // not known to have failed: a refused path never tries the port
  if (JsonWanted()) before.identity = IdentityOf(env, portName);
  if (!path.empty() && !UploadPathProblem(path) && !IsFolder(path)) {
    before.status = AskBoardStatus(env, portName, nullptr, &before.opened);
    if (const std::optional<StatusAnswer>& answer = before.status) {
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
  std::string message = reporter.lastLine();
  if (code != 0 && Interrupted()) {
    const std::string kept =
        !outcome.partialPath.empty()
            ? path + " was left as it was; the records received so far are in " +
                  outcome.partialPath
        : outcome.fileWritten ? "the records received so far were written to " + path
                              : "no record was written; " + path + " was left as it was";
    message = std::string(kUploadAbortedCaption) + ": " + kept;
    ReportInterrupted(kUploadAbortedCaption, kept);
  } else if (!job) {
    if (!reporter.failed()) {
      message = error;
      std::fprintf(stderr, "%s\n", error.c_str());
    }
  } else if (code != 0 && !failure.empty()) {
    // A failure told only here kept nothing: the file is as it was.
    message = portName + ": " + failure + "; " + path + " was left as it was";
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  if (JsonWanted()) {
    JsonWriter json;
    BeginBoardDocument(json, "retrieve", portName, before);
    WriteOutcomeMembers(json, SingleBoardOutcome(code == 0, before), message);
    WriteRecordsFileMembers(json, path, outcome.fileWritten, outcome.partialPath,
                            outcome.recordsReceived);
    PrintJson(json.endObject());
  }
  return code == 0 ? kSuccess : kFailure;
}

}  // namespace

extern const Command kRetrieveCommand{
    "retrieve", "retrieve PORT FILE           upload the records into FILE", RunRetrieve};

}  // namespace doraviz::cli
