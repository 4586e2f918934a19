#include <signal.h>

#include "cli/stop_signals.h"
#include "core/link/stop_request.h"

namespace doraviz::cli {

namespace {

static_assert(SIGHUP == kSignalHangUp && SIGINT == kSignalInterrupt && SIGTERM == kSignalTerminate);

void OnStopSignal(int signal) {
  StopRequest& stop = ProcessStopRequest();
  if (!stop.requested()) {
    stop.request(signal);
    return;
  }
  // The second stop signal: the default action, which ends the process. The signal is blocked
  // while this handler runs and is delivered as soon as it returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a port's wait (ppoll) wakes with EINTR
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace doraviz::cli
