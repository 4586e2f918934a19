// find and retrieve: the probe of every port and the record upload from the command line.
#include <cstdio>

#include "cli/cli_commands.h"
#include "cli/cli_reporter.h"
#include "cli/stop_signals.h"
#include "core/discovery/probe_boards.h"
#include "core/retrieval/upload.h"
#include "core/status/status_query.h"

namespace doraviz::cli {

int RunFind(Environment& env, const CommandArgs& args) {
  if (!args.empty()) return kUsage;
  std::string log;
  g_foundBoards.clear();
  ProbeBoards(env, log, g_foundBoards);
  std::fwrite(log.data(), 1, log.size(), stdout);
  return g_foundBoards.empty() ? kFailure : kSuccess;
}

int RunRetrieve(Environment& env, const CommandArgs& args) {
  if (args.size() != 2) return kUsage;
  const std::string& portName = args[0];
  const std::string& path = args[1];
  CliReporter reporter({kUploadCompleteCaption});

  // As in the window, the status query before the upload gives the progress its range. It is
  // only needed for the progress shown on a terminal.
  if (StderrIsTerminal()) QueryBoardStatusLine(env, portName);

  std::string error;
  std::optional<UploadJob> job =
      PrepareUpload(env, portName, path, g_boardRecordCount, reporter, &error);
  UploadOutcome outcome;
  std::string failure;
  const int code =
      job ? UploadThreadProc(std::move(*job), reporter, env.clock, &failure, &outcome) : 1;
  if (code != 0 && Interrupted()) {
    ReportInterrupted(kUploadAbortedCaption,
                      outcome.fileWritten
                          ? "the records received so far were written to " + path
                          : "no record was written; " + path + " was left as it was");
  } else if (!job) {
    if (!reporter.failed()) std::fprintf(stderr, "%s\n", error.c_str());
  } else if (code != 0 && !failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", portName.c_str(), failure.c_str());
  }
  return code == 0 ? kSuccess : kFailure;
}

}  // namespace doraviz::cli
