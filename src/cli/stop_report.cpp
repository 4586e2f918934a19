#include <cstdio>

#include "cli/command.h"
#include "cli/stop_signals.h"
#include "core/link/stop_request.h"
#include "core/report/reporter.h"

namespace doraviz::cli {

namespace {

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
  return ProcessStopRequest().requested();
}

void ReportInterrupted(const std::string& caption, const std::string& kept) {
  if (g_reported) return;
  g_reported = true;
  std::fprintf(stderr, "%s: Interrupted by %s; %s\n", caption.c_str(),
               SignalName(ProcessStopRequest().signal()), kept.c_str());
}

int ExitCodeAfterStop(int code) {
  if (code == kSuccess || !Interrupted()) return code;
  if (!g_reported) ReportInterrupted(kProgramName, "the operation was stopped");
  return 128 + ProcessStopRequest().signal();
}

}  // namespace doraviz::cli
