#pragma once

#include <sys/types.h>

#include <csignal>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace doraviz::test {

// What a finished program left: its exit status (-1 when it had to be killed) and its output.
struct Finished {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Running programs for the end-to-end tests and the benchmarks: a test's own runtime directory, its
// output collected, never left running.

// The program of that name on PATH, empty when there is none.
std::string ProgramOnPath(const std::string& name);

// Runs a program to its end with XDG_RUNTIME_DIR set to `runtimeDir`. A program that runs past
// `limit` is killed, so a test never hangs.
Finished RunProgram(const std::vector<std::string>& argv, const std::string& runtimeDir,
                    std::chrono::seconds limit = std::chrono::seconds(30));

// Runs doraviz-cli with `args`, seeing the virtual ports published under `runtimeDir`.
Finished RunCli(const std::string& runtimeDir, std::vector<std::string> args,
                std::chrono::seconds limit = std::chrono::seconds(30));

// Runs a program as RunProgram does, but with its stderr on a pseudo-terminal, as a person at a
// terminal sees it (raw: no LF is turned into CR LF), so that what it draws only for a person
// (progress, live tables) is drawn.
Finished RunProgramWithTerminalStderr(const std::vector<std::string>& argv,
                                      const std::string& runtimeDir,
                                      std::chrono::seconds limit = std::chrono::seconds(30));

// A program running in the background, its output collected until it ends: for tests that signal
// it part way. Killed at the end of the test at the latest. With `terminalStderr` its stderr is a
// pseudo-terminal.
class RunningProgram {
 public:
  RunningProgram(const std::vector<std::string>& argv, const std::string& runtimeDir,
                 bool terminalStderr = false);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void signal(int signal) const;
  // Waits until the program holds `path` open (the file or device it names, through symlinks):
  // true then, false when it has not within `limit`.
  bool waitUntilItOpens(const std::string& path,
                        std::chrono::seconds limit = std::chrono::seconds(20)) const;
  // SIGKILL, sent once the program has stopped (SIGSTOP) between two system calls. A SIGKILL that
  // lands inside a write to a file may cut that write at a page boundary, which is the kernel's
  // doing and no program's: stopped first, every write it began is whole.
  void killBetweenSystemCalls();
  // Waits for its end and collects its output. exitCode is its exit status, or -1 when it had to
  // be killed; `signalled` is the signal that ended it, 0 when it exited.
  Finished wait(std::chrono::seconds limit = std::chrono::seconds(30));
  int signalled() const { return signalled_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  int signalled_ = 0;
  std::optional<int> endedEarly_;  // the wait status of an end that killBetweenSystemCalls saw
};

// board-sim running in the background, with its published link and pty read from its first line.
// Stopped with SIGTERM at the end of the test at the latest. The board-sim of this build, or
// `program`; it publishes its port under `runtimeDir`, or under the inherited XDG_RUNTIME_DIR when
// that is empty.
class BoardSimProcess {
 public:
  BoardSimProcess(const std::string& runtimeDir, const std::vector<std::string>& options);
  BoardSimProcess(const std::string& program, const std::string& runtimeDir,
                  const std::vector<std::string>& options);
  ~BoardSimProcess();
  BoardSimProcess(const BoardSimProcess&) = delete;
  BoardSimProcess& operator=(const BoardSimProcess&) = delete;

  bool started() const { return !link_.empty(); }
  const std::string& link() const { return link_; }
  const std::string& pty() const { return pty_; }

  // Sends `signal` and waits for the exit status (-1 when it had to be killed).
  int terminate(int signal = SIGTERM);
  // Waits for it to end by itself (-1 when it does not within `limit`; it is then killed).
  int waitForExit(std::chrono::seconds limit);

 private:
  pid_t pid_ = -1;
  std::string link_, pty_;
};

}  // namespace doraviz::test
