#include <windows.h>

#include <atomic>

#include "cli/stop_signals.h"

namespace doraviz::cli {

namespace {

// The first stop event has come.
std::atomic<bool> g_caught{false};

// Runs on a thread of its own that the console starts.
BOOL WINAPI OnConsoleControl(DWORD event) {
  StopRequest& stop = CommandStop();
  if (g_caught.exchange(true)) return FALSE;  // the second: the default handler ends the process
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      stop.request(kSignalInterrupt);
      return TRUE;
    default:
      // The console is closing (or the user logging off): the process ends when this handler
      // returns, so the operation gets the few seconds the system allows to stop and release its
      // port; the main thread's exit ends the process sooner.
      stop.request(kSignalHangUp);
      Sleep(4000);
      return TRUE;
  }
}

}  // namespace

void CatchStopSignals() {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace doraviz::cli
