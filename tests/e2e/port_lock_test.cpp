// doraviz-cli and the other programs on a serial port, against board-sim on a pseudo-terminal:
// while it uses a port it holds the UUCP lock file terminal programs look for, with its process id,
// and removes it on every way out but the one no program survives (SIGKILL), whose stale file the
// next opener replaces. A port another program holds, by a lock file or by TIOCEXCL, is refused
// before the board hears a byte, to root as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board_files.h"
#include "core/platform/output_file.h"
#include "support/port_holders.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::Finished;
using test::ProgramOnPath;
using test::ReadBytes;
using test::RunCli;
using test::RunningProgram;
using test::ScratchFolder;

std::string PidText(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// Waits up to 10 s for `done`.
bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// --- This program's own lock file ----------------------------------------------------------------

struct WayOut {
  const char* name;
  std::vector<int> signals;  // sent together while the program is stopped; none: it finishes
  int exitCode;              // -1: ended by a signal
  bool lockFileLeft;         // only a way out that no program survives leaves it
};
void PrintTo(const WayOut& c, std::ostream* os) {
  *os << c.name;
}

class OwnLockFileTest : public ::testing::TestWithParam<WayOut> {};

TEST_P(OwnLockFileTest, HeldWhileThePortIsOpenAndGoneAfterwards) {
  const std::string folder = test::WritableLockFolder();
  if (folder.empty()) GTEST_SKIP() << "no lock folder takes this user's files here";
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--records", "1000"});
  ASSERT_TRUE(board.started());
  // The board is reached through its link: the lock file has the device's own name.
  const std::string lockFile = folder + "/" + test::MinicomLockName(board.pty());
  const std::string path = runtime.path() + "/records.csv";

  RunningProgram cli({DORAVIZ_CLI, "retrieve", board.link(), path}, runtime.path());
  ASSERT_TRUE(test::WaitForSize(PartialFileName(path), 5000));
  const pid_t pid = cli.pid();
  EXPECT_EQ(ReadBytes(lockFile), PidText(pid));
  const std::vector<int>& signals = GetParam().signals;
  if (!signals.empty()) {
    cli.signal(SIGSTOP);
    for (int signal : signals) cli.signal(signal);
    cli.signal(SIGCONT);
  }
  Finished run = cli.wait(std::chrono::seconds(60));
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;

  if (!GetParam().lockFileLeft) {
    EXPECT_FALSE(Exists(lockFile)) << "the lock file outlived its program";
  } else {
    // The stale file of a process that is gone gives way to the next program's.
    EXPECT_EQ(ReadBytes(lockFile), PidText(pid));
    Finished next = RunCli(runtime.path(), {"send-g", board.link()});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_FALSE(Exists(lockFile));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, OwnLockFileTest,
    ::testing::Values(WayOut{"Finished", {}, 0, false}, WayOut{"StopSignal", {SIGTERM}, 143, false},
                      // The second ends the program at once, running no destructor.
                      WayOut{"SecondStopSignal", {SIGINT, SIGTERM}, -1, false},
                      WayOut{"Killed", {SIGKILL}, -1, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- Ports other programs hold -------------------------------------------------------------------

struct OtherHolder {
  const char* name;
  // The port is free once the holder has left. A pseudo-terminal keeps TIOCEXCL while its far end
  // lives, so one a program left without clearing the flag stays refused, by the kernel to every
  // other user and by Doraviz to root too.
  bool freeAfterwards;
  // Starts holding the board's pseudo-terminal `pty`; null, with `skip` set, where it cannot.
  std::function<std::shared_ptr<void>(const std::string& pty, std::string* skip)> hold;
};
void PrintTo(const OtherHolder& c, std::ostream* os) {
  *os << c.name;
}

// The terminal is exclusive (TIOCEXCL), as seen from root.
bool IsExclusive(const std::string& pty) {
  const int fd = open(pty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  int exclusive = 0;
  const bool seen = fd >= 0 && ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
  if (fd >= 0) close(fd);
  return seen;
}

// Runs a program that starts a daemon of its own, with no output to wait for (the daemon may keep
// what it was given open): its exit status, -1 when it could not be run.
int RunDetached(const std::vector<std::string>& argv) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) dup2(null, fd);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A real terminal program, started detached on the port and ended by `stop` when the test ends;
// `home` holds its settings.
struct TerminalProgram {
  std::vector<std::string> stop;
  ScratchFolder home;
  pid_t pid = 0;         // once known: the program has left when this process is gone
  std::string lockFile;  // what it may leave behind when it is ended by a hang-up
  ~TerminalProgram() {
    RunDetached(stop);
    if (pid > 0) WaitFor([&] { return kill(pid, 0) != 0 && errno == ESRCH; });
    if (!lockFile.empty()) unlink(lockFile.c_str());
  }
};

const OtherHolder kHolders[] = {
    {"LockFileOfALivingProgram", true,
     [](const std::string& pty, std::string* skip) -> std::shared_ptr<void> {
       const std::string folder = test::WritableLockFolder();
       if (folder.empty()) {
         *skip = "no lock folder takes this user's files here";
         return nullptr;
       }
       auto holder =
           std::make_shared<test::LockFileHolder>(folder + "/" + test::MinicomLockName(pty));
       EXPECT_TRUE(holder->holds());
       return holder;
     }},
    {"TerminalMadeExclusive", true,
     [](const std::string& pty, std::string*) -> std::shared_ptr<void> {
       auto holder = std::make_shared<test::ExclusiveHolder>(pty);
       EXPECT_TRUE(holder->holds());
       return holder;
     }},
    // screen makes the terminal it opens exclusive.
    {"Screen", false,
     [](const std::string& pty, std::string* skip) -> std::shared_ptr<void> {
       const std::string screen = ProgramOnPath("screen");
       if (screen.empty()) {
         *skip = "screen is not installed";
         return nullptr;
       }
       const std::string session = "doraviz-test-" + std::to_string(getpid());
       auto program = std::make_shared<TerminalProgram>();
       program->stop = {screen, "-S", session, "-X", "quit"};
       EXPECT_EQ(RunDetached({screen, "-dmS", session, pty, "115200"}), 0);
       EXPECT_TRUE(WaitFor([&] { return IsExclusive(pty); })) << "screen did not take the port";
       return program;
     }},
    // minicom leaves its lock file, and needs a terminal of its own: tmux gives it one.
    {"Minicom", true,
     [](const std::string& pty, std::string* skip) -> std::shared_ptr<void> {
       const std::string minicom = ProgramOnPath("minicom"), tmux = ProgramOnPath("tmux");
       if (minicom.empty() || tmux.empty()) {
         *skip = "minicom or tmux is not installed";
         return nullptr;
       }
       const std::string session = "doraviz-test-" + std::to_string(getpid());
       auto program = std::make_shared<TerminalProgram>();
       program->stop = {tmux, "kill-session", "-t", session};
       // Its lock file is part of its start-up ("-o" would leave it out), and so are the modem's
       // init and reset strings, which these settings empty: the board must hear nothing from it.
       test::WriteBytes(program->home.path() + "/.minirc.dfl", "pu minit\npu mreset\n");
       const std::string lockFile = "/var/lock/" + test::MinicomLockName(pty);
       // The terminal is new: a lock file of its name was left by an earlier holder of its number,
       // and its pid must not be taken for minicom's.
       unlink(lockFile.c_str());
       program->lockFile = lockFile;
       EXPECT_EQ(RunDetached({tmux, "new-session", "-d", "-s", session, "-x", "80", "-y", "24",
                              "HOME=" + program->home.path() + " " + minicom + " -D " + pty}),
                 0);
       // Its pid, which the lock file holds: the port is free once that process is gone.
       EXPECT_TRUE(WaitFor([&] {
         program->pid = static_cast<pid_t>(std::atol(ReadBytes(lockFile).value_or("0").c_str()));
         return program->pid > 0;
       })) << "minicom left no "
           << lockFile;
       return program;
     }},
};

class OtherHolderTest : public ::testing::TestWithParam<OtherHolder> {};

TEST_P(OtherHolderTest, PortIsRefusedBeforeTheBoardHearsAByte) {
  ScratchFolder runtime;
  const std::string received = runtime.path() + "/received.bin";
  BoardSimProcess board(runtime.path(), {"--dump-received", received});
  ASSERT_TRUE(board.started());
  {
    std::string skip;
    std::shared_ptr<void> holder = GetParam().hold(board.pty(), &skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(::testing::Test::HasFailure());

    Finished status = RunCli(runtime.path(), {"status", board.link()});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_EQ(status.out, "");
    EXPECT_EQ(status.err, board.link() + ": the port is in use by another program\n");
  }
  if (GetParam().freeAfterwards) {
    Finished free = RunCli(runtime.path(), {"send-g", board.link()});
    EXPECT_EQ(free.exitCode, 0) << "the port stayed refused once the other program left: "
                                << free.err;
  }
  EXPECT_EQ(board.terminate(), 0);
  EXPECT_EQ(ReadBytes(received), GetParam().freeAfterwards ? "g" : "");
}

INSTANTIATE_TEST_SUITE_P(Programs, OtherHolderTest, ::testing::ValuesIn(kHolders),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace doraviz
