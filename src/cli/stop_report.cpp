/*
 * Turns the process's stop request into one line on stderr and an exit code. A command that was
 * cut short first reports what it kept; ExitCodeAfterStop then replaces its failure code and adds
 * a plain line only if no report was made.
 */
#include <cstdio>

#include "cli/command.h"
#include "cli/stop_signals.h"
#include "core/link/stop_request.h"
#include "core/report/reporter.h"

namespace doraviz::cli {

namespace {

// Set by the first report and not cleared again, so later reports print nothing. It has no lock,
// so reports must come from one thread.
bool g_reported = false;

const char* SignalName(int signal) {
  switch (signal) {
    case kSignalHangUp:
      return "SIGHUP";
    case kSignalInterrupt:
      return "SIGINT";
    case kSignalTerminate:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

}  // namespace

bool Interrupted() {
  // Asked for is enough: a write refused while the stop waits for another to end failed by it.
  return ProcessStopRequest().asked();
}

void ReportInterrupted(const std::string& caption, const std::string& kept) {
  if (g_reported) return;
  g_reported = true;
  std::fprintf(stderr, "%s: Interrupted by %s; %s\n", caption.c_str(),
               SignalName(ProcessStopRequest().signal()), kept.c_str());
}

std::optional<int> InterruptedExitCode() {
  if (!Interrupted()) return std::nullopt;
  return 128 + ProcessStopRequest().signal();
}

int ExitCodeAfterStop(int code) {
  if (code == kSuccess) return code;
  const std::optional<int> stopped = InterruptedExitCode();
  if (!stopped) return code;
  if (!g_reported) ReportInterrupted(kProgramName, "the operation was stopped");
  return *stopped;
}

}  // namespace doraviz::cli
