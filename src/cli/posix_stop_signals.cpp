#include <signal.h>

#include <atomic>

#include "cli/stop_signals.h"
#include "core/platform/posix_port_lock.h"

namespace doraviz::cli {

namespace {

static_assert(SIGHUP == kSignalHangUp && SIGINT == kSignalInterrupt && SIGTERM == kSignalTerminate);

// A stop signal has come.
std::atomic<bool> g_caught{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler cannot take a lock");

void OnStopSignal(int signal) {
  if (!g_caught.exchange(true)) {
    // Lock-free and waits for nothing: a write this signal interrupted runs to its end, and no
    // other begins.
    CommandStop().request(signal);
    return;
  }
  // The second stop signal: the default action, which ends the process. The signal is blocked
  // while this handler runs and is delivered as soon as it returns. No destructor runs on that
  // way out, so the ports' lock files are removed here.
  RemoveHeldPortLocks();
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
