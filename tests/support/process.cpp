/*
 * Starts programs for the tests, collects what they print and sees that they end, with a deadline
 * on the waits. Spawn starts a child, Collect drains its output and Reap takes its exit status,
 * killing it when the time is up. RunningProgram puts them together for a program whose whole
 * output is wanted, while BoardSimProcess reads just one line and lets the child run on. Both keep
 * the child in pid_, which their waiting methods set to -1 once it is reaped, so that a later call
 * cannot reach a process that has since been given the same number.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

extern char** environ;

namespace doraviz::test {

namespace {

using Steady = std::chrono::steady_clock;

// Starts argv with the given runtime directory (the inherited one when empty) and stdout/stderr
// on the given descriptors.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& runtimeDir, int out, int err) {
  // The inherited XDG_RUNTIME_DIR is left out when a new one is given, so the child does not find
  // two entries. The 16 is the length of the prefix with its equals sign.
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry)
    if (runtimeDir.empty() || std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0)
      env.emplace_back(*entry);
  if (!runtimeDir.empty()) env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
  // These arrays only borrow the strings' memory, so they are filled once env is complete: a later
  // push_back could move the strings.
  std::vector<char*> args, envp;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves the copies open across exec, while descriptors made with O_CLOEXEC close there.
  // The child thus keeps no stray pipe end that would hold off end of file.
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be a path, such as one from ProgramOnPath.
  // It returns an error number on failure, and pid is then set back to -1.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the child until `end`; kills it when the time is up. `signalled`, when given, gets the
// signal that ended it (0 when it exited).
int Reap(pid_t pid, Steady::time_point end, int* signalled = nullptr) {
  // Polls rather than blocks, and asks for the status before looking at the clock, so a child that
  // has already ended is reported even when `end` has passed. Exit code 3 returns 3; a child ended
  // by SIGTERM returns -1 with SIGTERM in `signalled`.
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (signalled) *signalled = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (done < 0) return -1;
    if (Steady::now() >= end) {
      kill(pid, SIGKILL);
      // Can block without a deadline because SIGKILL cannot be caught or ignored; it also clears
      // the zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Reads the child's stdout and stderr until both close or `end` comes.
void Collect(int out, int err, Finished& result, Steady::time_point end) {
  // Both streams are watched together: reading one to its end first could leave the child blocked
  // on the other, full pipe.
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0 && Steady::now() < end) {
    // Waits in slices of 50 ms so that the deadline is checked even when the child prints nothing.
    if (poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        // A failed read counts as the end too, since on Linux a pseudo-terminal's master gives
        // EIO, not 0, once the other side is closed. poll passes over negative descriptors.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

std::string ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

Finished RunProgram(const std::vector<std::string>& argv, const std::string& runtimeDir,
                    std::chrono::seconds limit) {
  RunningProgram program(argv, runtimeDir);
  return program.wait(limit);
}

Finished RunProgramWithTerminalStderr(const std::vector<std::string>& argv,
                                      const std::string& runtimeDir, std::chrono::seconds limit) {
  RunningProgram program(argv, runtimeDir, /*terminalStderr=*/true);
  return program.wait(limit);
}

namespace {

// A pseudo-terminal as a pair of descriptors like a pipe's: [0] the master, read by the test, [1]
// the terminal, raw, for the program. False when the system gives none.
bool TerminalPair(int ends[2]) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  char name[128];
  // The terminal side can be opened only after grantpt and unlockpt.
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    close(master);
    return false;
  }
  const int terminal = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) {
    close(master);
    return false;
  }
  termios raw{};
  tcgetattr(terminal, &raw);
  // Raw mode stops the terminal from rewriting output, such as "\n" into "\r\n", so the test reads
  // the bytes as written.
  cfmakeraw(&raw);
  tcsetattr(terminal, TCSANOW, &raw);
  ends[0] = master;
  ends[1] = terminal;
  return true;
}

}  // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& argv, const std::string& runtimeDir,
                               bool terminalStderr) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  if (terminalStderr ? !TerminalPair(err) : pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  pid_ = Spawn(argv, runtimeDir, out[1], err[1]);
  // The parent must drop its write ends, or Collect would never see end of file and would run to
  // the deadline.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0 && !endedEarly_) {
    kill(pid_, SIGKILL);
    // The deadline is already due, so this either finds the child gone or kills and waits at once;
    // no zombie is left.
    Reap(pid_, Steady::now());
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

void RunningProgram::signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

bool RunningProgram::waitUntilItOpens(const std::string& path, std::chrono::seconds limit) const {
  if (pid_ <= 0) return false;
  std::error_code error;
  // The links under /proc name the resolved file, so a path that is itself a symbolic link must be
  // resolved before comparing. A path that does not exist gives false at once.
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return false;
  const std::filesystem::path descriptors = "/proc/" + std::to_string(pid_) + "/fd";
  const auto end = Steady::now() + limit;
  while (Steady::now() < end) {
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error))
      if (std::filesystem::read_symlink(entry.path(), error) == target) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void RunningProgram::killBetweenSystemCalls() {
  if (pid_ <= 0) return;
  // The stop is awaited before the kill, so SIGKILL meets a process already at rest.
  kill(pid_, SIGSTOP);
  int status = 0;
  // Reaps only the stop (or an end that came first, which leaves nothing to kill).
  if (waitpid(pid_, &status, WUNTRACED) != pid_) return;
  // SIGKILL ends a stopped process without a SIGCONT, and its status is left for wait(). In the
  // other case the waitpid above has used up the status, so it is kept in endedEarly_.
  if (WIFSTOPPED(status))
    kill(pid_, SIGKILL);
  else
    endedEarly_ = status;  // it ended before the stop: wait() reports that end
}

Finished RunningProgram::wait(std::chrono::seconds limit) {
  Finished result;
  if (pid_ <= 0) return result;
  const auto end = Steady::now() + limit;
  // Output is drained before reaping, because a child blocked on a full pipe would never exit. One
  // deadline covers both steps; on a time-out the exit code is -1 and the output read so far is
  // kept.
  Collect(out_, err_, result, end);
  if (endedEarly_) {
    signalled_ = WIFSIGNALED(*endedEarly_) ? WTERMSIG(*endedEarly_) : 0;
    result.exitCode = WIFEXITED(*endedEarly_) ? WEXITSTATUS(*endedEarly_) : -1;
  } else {
    result.exitCode = Reap(pid_, end, &signalled_);
  }
  pid_ = -1;
  return result;
}

BoardSimProcess::BoardSimProcess(const std::string& runtimeDir,
                                 const std::vector<std::string>& options)
    : BoardSimProcess(DORAVIZ_BOARD_SIM, runtimeDir, options) {}

BoardSimProcess::BoardSimProcess(const std::string& program, const std::string& runtimeDir,
                                 const std::vector<std::string>& options) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), options.begin(), options.end());
  // Only stdout is captured; the child shares the test's own stderr.
  pid_ = Spawn(argv, runtimeDir, out[1], STDERR_FILENO);
  close(out[1]);
  // Its first line: "LINK PTY".
  std::string line;
  const auto end = Steady::now() + std::chrono::seconds(10);
  pollfd p{out[0], POLLIN, 0};
  // The line may arrive in pieces, so reading goes on until the newline, the end of the output or
  // ten seconds.
  while (pid_ > 0 && line.find('\n') == std::string::npos && Steady::now() < end) {
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[512];
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  // Splits at the last space before the newline, so the link may contain spaces: "/tmp/a b
  // /dev/pts/3" gives "/tmp/a b" and "/dev/pts/3".
  const size_t newline = line.find('\n'), space = line.rfind(' ', newline);
  if (newline == std::string::npos || space == std::string::npos) return;
  link_ = line.substr(0, space);
  pty_ = line.substr(space + 1, newline - space - 1);
}

BoardSimProcess::~BoardSimProcess() {
  terminate();
}

int BoardSimProcess::terminate(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  // A child that does not end on the signal is killed by Reap after ten seconds, and the result is
  // then -1.
  return waitForExit(std::chrono::seconds(10));
}

int BoardSimProcess::waitForExit(std::chrono::seconds limit) {
  if (pid_ <= 0) return -1;
  const int code = Reap(pid_, Steady::now() + limit);
  // Holds after a time-out as well, since Reap has killed the child by then; the destructor's
  // terminate() then does nothing.
  pid_ = -1;
  return code;
}

Finished RunCli(const std::string& runtimeDir, std::vector<std::string> args,
                std::chrono::seconds limit) {
  args.insert(args.begin(), DORAVIZ_CLI);
  return RunProgram(args, runtimeDir, limit);
}

}  // namespace doraviz::test
