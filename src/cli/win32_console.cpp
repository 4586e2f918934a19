/*
 * Asks the Windows console about the standard streams, the size of stderr's window and cursor
 * movement, and the system for the local time.
 */
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "cli/console.h"

namespace doraviz::cli {

bool StderrIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

bool StdinIsTerminal() {
  return _isatty(_fileno(stdin)) != 0;
}

// Measures the visible window, not the scrollback buffer; its edges are inclusive, so Left 0 and
// Right 79 give 80 columns.
size_t TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
    return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
  return 0;
}

size_t TerminalLines() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
    return static_cast<size_t>(info.srWindow.Bottom - info.srWindow.Top + 1);
  return 0;
}

bool EnableCursorMovement() {
  // The console moves the cursor on escape sequences only when asked to (Windows 10 on).
  HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  // False when stderr is no console; the mode's other flags are kept.
  return GetConsoleMode(console, &mode) &&
         SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  return local;
}

}  // namespace doraviz::cli
