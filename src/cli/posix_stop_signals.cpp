#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "cli/stop_signals.h"
#include "core/link/stop_request.h"
#include "core/platform/posix_port_lock.h"

namespace doraviz::cli {

namespace {

static_assert(SIGHUP == kSignalHangUp && SIGINT == kSignalInterrupt && SIGTERM == kSignalTerminate);

// The first stop signal, as the handler saw it. The handler cannot make the stop itself: the stop
// waits for the writes under way to end, and the handler may run on the very thread that writes.
std::atomic<int> g_firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler cannot take a lock");
// The pipe through which the handler wakes the thread that makes the stop.
int g_wake[2] = {-1, -1};

void OnStopSignal(int signal) {
  int none = 0;
  if (g_firstSignal.compare_exchange_strong(none, signal)) {
    ProcessStopRequest().ask(signal);
    const int savedErrno = errno;
    const char byte = static_cast<char>(signal);
    (void)!write(g_wake[1], &byte, 1);
    errno = savedErrno;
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

// Waits for the handler's word and makes the stop, which takes effect once the writes under way
// have ended. The ports' waits look at the stop at least every 50 ms, so they end soon after.
void MakeStops() {
  char byte = 0;
  for (;;) {
    const ssize_t got = read(g_wake[0], &byte, 1);
    if (got == 1) break;
    if (got < 0 && errno == EINTR) continue;
    return;
  }
  ProcessStopRequest().request(static_cast<unsigned char>(byte));
}

}  // namespace

void CatchStopSignals() {
  if (g_wake[0] >= 0) return;
  if (pipe2(g_wake, O_CLOEXEC) != 0) return;  // no stop then: the signals keep their default
  (void)ProcessStopRequest();                 // made here, never first inside the handler
  // The thread is born with the stop signals blocked and never takes one: the kernel gives them
  // to a thread that may be waiting in a call the signal should interrupt.
  sigset_t stopSignals, before;
  sigemptyset(&stopSignals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, signal);
  pthread_sigmask(SIG_BLOCK, &stopSignals, &before);
  bool started = true;
  try {
    // The thread never ends: it lives as long as the process, which it never holds up.
    std::thread(MakeStops).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!started) return;  // no stop then: the signals keep their default
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a port's wait (ppoll) wakes with EINTR
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace doraviz::cli
