#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

// What the command line asks of its console and the system that differs by platform
// (posix_console.cpp, win32_console.cpp), and the platform-free program its entry point runs.
namespace doraviz::cli {

// Progress is drawn only for a person watching stderr, never into a log file or a pipe.
bool StderrIsTerminal();

// A question is asked only of a person at a terminal: one that types on stdin and reads stderr.
bool StdinIsTerminal();

// The width of the terminal on stderr in columns, or 0 when it cannot be told.
size_t TerminalColumns();

// The height of the terminal on stderr in lines, or 0 when it cannot be told.
size_t TerminalLines();

// Lets escape sequences move the cursor on stderr; false when the console cannot.
bool EnableCursorMovement();

// The local time now, broken down.
std::tm LocalTimeNow();

// The program: `args` are the words after the program's name, in UTF-8. Returns the exit code.
int RunCommandLine(const std::vector<std::string>& args);

}  // namespace doraviz::cli
