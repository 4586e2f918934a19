#pragma once

#include <optional>
#include <string>

#include "core/link/stop_request.h"

namespace doraviz::cli {

// The stop signals by their POSIX numbers, which give the exit codes 128 + number on every
// platform; on Windows Ctrl-C and Ctrl-Break count as SIGINT and closing the console as SIGHUP.
inline constexpr int kSignalHangUp = 1;
inline constexpr int kSignalInterrupt = 2;
inline constexpr int kSignalTerminate = 15;

// The command line's stop: its stop signals make it, and the command's environment hands it to
// the work, whose ports, files and loops obey it. Nothing else requests it.
StopRequest& CommandStop();

// Catches SIGINT, SIGTERM and SIGHUP (on Windows the console's control events): the first makes
// the command line's stop, so the operation under way fails its next read or write (a wait ends
// at once) and returns; a second ends the process at once. The handlers leave system calls
// unrestarted.
void CatchStopSignals();

// True once a stop signal has come. A command that sees it keeps quiet about the failures that
// follow from it and says once, with ReportInterrupted, what it kept.
bool Interrupted();

// Prints the one line of an interrupted command on stderr, "Caption: Interrupted by SIGINT; "
// followed by `kept`: what the command kept of its work.
void ReportInterrupted(const std::string& caption, const std::string& kept);

// Once a stop signal has come, the exit code for it, 128 + the signal's number (130, 143, 129).
std::optional<int> InterruptedExitCode();

// The exit code of a command that returned `code`: 128 + the signal's number once a stop
// signal cut it short (a command that finished anyway keeps its own code). A command that did not
// say what it kept gets a plain line.
int ExitCodeAfterStop(int code);

}  // namespace doraviz::cli
