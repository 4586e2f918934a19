/*
 * Tells on POSIX systems whether the standard streams are terminals, how large stderr's is, and
 * the local time.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/console.h"

namespace doraviz::cli {

bool StderrIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

bool StdinIsTerminal() {
  return isatty(STDIN_FILENO) != 0;
}

// 0 means the width is unknown: stderr is redirected, or its terminal reports no size.
size_t TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}

size_t TerminalLines() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) return size.ws_row;
  return 0;
}

bool EnableCursorMovement() {
  return true;  // every terminal emulator takes the escapes
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace doraviz::cli
