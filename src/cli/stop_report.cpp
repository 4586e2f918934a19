/*
 * Turns the stop request made by a signal into the command's last message and exit code. The
 * functions read one shared request, and g_reported keeps the interruption line to one, whether
 * the command prints it or ExitCodeAfterStop does.
 */
#include <cstdio>

#include "cli/command.h"
#include "cli/stop_signals.h"
#include "core/link/stop_request.h"
#include "core/report/reporter.h"

namespace doraviz::cli {

namespace {

bool g_reported = false;
// Constant-initialised, so a signal handler may reach it at any time.
StopRequest g_commandStop;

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

StopRequest& CommandStop() {
  return g_commandStop;
}

bool Interrupted() {
  return g_commandStop.requested();
}

void ReportInterrupted(const std::string& caption, const std::string& kept) {
  if (g_reported) return;
  g_reported = true;
  std::fprintf(stderr, "%s: Interrupted by %s; %s\n", caption.c_str(),
               SignalName(g_commandStop.signal()), kept.c_str());
}

std::optional<int> InterruptedExitCode() {
  if (!Interrupted()) return std::nullopt;
  return 128 + g_commandStop.signal();
}

// Success stands even after a signal; another code gives way to the signal's, so kFailure after
// SIGTERM becomes 128 + 15 = 143.
int ExitCodeAfterStop(int code) {
  if (code == kSuccess) return code;
  const std::optional<int> stopped = InterruptedExitCode();
  if (!stopped) return code;
  if (!g_reported) ReportInterrupted(kProgramName, "the operation was stopped");
  return *stopped;
}

}  // namespace doraviz::cli
