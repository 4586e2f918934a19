// The POSIX serial port on a real pseudo-terminal: the exclusive hold, raw bytes, the read rule in
// real time and a board that is unplugged. The waits here are real but short, and no test asserts
// how long anything took beyond "not before its deadline"; accuracy is measured in bench/.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "core/link/clock.h"
#include "core/link/serial_link.h"
#include "core/platform/posix_port.h"
#include "core/platform/posix_port_lock.h"
#include "core/platform/system_serial.h"
#include "core/report/port_open_failure.h"
#include "support/port_holders.h"
#include "support/pty_fixture.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using namespace std::chrono_literals;
using test::ScratchFolder;
using test::TestPty;

std::string Bytes(const std::vector<uint8_t>& buffer, uint32_t count) {
  return std::string(reinterpret_cast<const char*>(buffer.data()), count);
}

// --- Opening ---------------------------------------------------------------------------------

struct HoldCase {
  const char* name;
  bool secondThroughAlias;  // the second opener names the port by a symlink to it
};

class ExclusiveOpenTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(ExclusiveOpenTest, SecondOpenFailsUntilTheFirstCloses) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  ScratchFolder dir;
  const std::string alias = dir.path() + "/alias";
  ASSERT_EQ(symlink(pty.path().c_str(), alias.c_str()), 0);
  const std::string second = GetParam().secondThroughAlias ? alias : pty.path();

  std::string error;
  auto first = PosixPort::Open(pty.path(), &error);
  ASSERT_TRUE(first) << error;
  // The tests may run as root, which TIOCEXCL does not stop: the lock must hold anyway.
  EXPECT_FALSE(PosixPort::Open(second, &error));
  EXPECT_EQ(error, second + ": the port is in use by another program");

  first.reset();
  EXPECT_TRUE(PosixPort::Open(second, &error)) << error;
}

INSTANTIATE_TEST_SUITE_P(Holds, ExclusiveOpenTest,
                         ::testing::Values(HoldCase{"SamePath", false},
                                           HoldCase{"SymlinkAlias", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(PosixPortOpen, HolderKilledBySigkillLeavesThePortFree) {
  // The hold must end with its process however that ends. A pty keeps TIOCEXCL while its master
  // lives, whoever set it, and then refuses every open by a user without privileges; the port
  // must never carry it, or a killed program would leave the port locked.
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  int ready[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto port = PosixPort::Open(pty.path(), nullptr);
    const char opened = port ? 'y' : 'n';
    (void)!::write(ready[1], &opened, 1);
    for (;;) pause();  // held until killed; no destructor ever runs
  }
  close(ready[1]);
  char opened = 0;
  ASSERT_EQ(::read(ready[0], &opened, 1), 1);
  close(ready[0]);
  ASSERT_EQ(opened, 'y');

  std::string error;
  EXPECT_FALSE(PosixPort::Open(pty.path(), &error))
      << "a second opener got in while the holder lives";
  EXPECT_EQ(error, pty.path() + ": the port is in use by another program");
  const int observer = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(observer, 0);
  int exclusive = -1;
  ASSERT_EQ(ioctl(observer, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "the port carries TIOCEXCL";

  ASSERT_EQ(kill(holder, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFSIGNALED(status));

  ASSERT_EQ(ioctl(observer, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "the killed holder left TIOCEXCL behind";
  close(observer);
  EXPECT_TRUE(PosixPort::Open(pty.path(), &error)) << error;
}

// Terminal programs that do not flock leave a UUCP lock file instead, "LCK..<name>" with their
// process id, the name being the device's path after /dev/ with '/' as '_' ("LCK..pts_3"), or in
// some programs its last part ("LCK..3"). A living holder's file refuses the open, under either
// name and however the port is named; anything else there (a dead process's file, a number no
// process id can be, a FIFO anyone may put there) is stale and gives way to this process's own.
struct LockFileCase {
  const char* name;
  bool lastPartName;  // the lock file is named by the device's last part alone
  bool throughAlias;  // the port is opened by a symlink to it
  // Puts the lock file at `path`, given a dead process's id; returns the holder to keep alive.
  std::function<std::shared_ptr<void>(const std::string& path, pid_t dead)> plant;
  bool refused;
};
void PrintTo(const LockFileCase& c, std::ostream* os) {
  *os << c.name;
}

std::string PidText(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

std::shared_ptr<void> LivingHolder(const std::string& path, pid_t) {
  auto holder = std::make_shared<test::LockFileHolder>(path);
  EXPECT_TRUE(holder->holds());
  return holder;
}

std::shared_ptr<void> Written(const std::string& path, const std::string& content) {
  test::WriteBytes(path, content);
  return nullptr;
}

class LockFileTest : public ::testing::TestWithParam<LockFileCase> {};

TEST_P(LockFileTest, LivingHolderRefusesTheOpenAndAStaleFileGivesWay) {
  const LockFileCase& c = GetParam();
  const std::string folder = test::WritableLockFolder();
  if (folder.empty()) GTEST_SKIP() << "no lock folder takes this user's files here";
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  ScratchFolder dir;
  const std::string alias = dir.path() + "/alias";
  ASSERT_EQ(symlink(pty.path().c_str(), alias.c_str()), 0);
  const pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string ours = folder + "/" + test::MinicomLockName(pty.path());
  const std::string planted =
      c.lastPartName ? folder + "/LCK.." + pty.path().substr(pty.path().rfind('/') + 1) : ours;
  struct Removed {
    std::string path;
    ~Removed() { unlink(path.c_str()); }
  } removed{planted};
  std::shared_ptr<void> holder = c.plant(planted, dead);

  const std::string opened = c.throughAlias ? alias : pty.path();
  std::string error;
  auto port = PosixPort::Open(opened, &error);
  if (c.refused) {
    EXPECT_FALSE(port);
    EXPECT_EQ(error, opened + ": the port is in use by another program");
    return;
  }
  ASSERT_TRUE(port) << error;
  // This process's own, under the device's name, in the format the others read.
  EXPECT_EQ(test::ReadBytes(ours), PidText(getpid()));
  port.reset();
  struct stat left {};
  EXPECT_NE(lstat(ours.c_str(), &left), 0) << "the lock file stayed after the port closed";
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LockFileTest,
    ::testing::Values(
        LockFileCase{"LivingHolder", false, false, LivingHolder, true},
        LockFileCase{"LivingHolderOfTheDeviceByAnotherName", false, true, LivingHolder, true},
        LockFileCase{"LivingHolderNamingTheLastPart", true, false, LivingHolder, true},
        LockFileCase{
            "DeadProcess", false, false,
            [](const std::string& path, pid_t dead) { return Written(path, PidText(dead)); },
            false},
        LockFileCase{
            "ThisProcessIdOfAnEarlierProcess", false, false,
            [](const std::string& path, pid_t) { return Written(path, PidText(getpid())); }, false},
        // 2^32 + 1: cut to a pid_t it would be 1, the init process, always alive.
        LockFileCase{"NoProcessId", false, false,
                     [](const std::string& path, pid_t) { return Written(path, "4294967297\n"); },
                     false},
        LockFileCase{"Fifo", false, false,
                     [](const std::string& path, pid_t) {
                       EXPECT_EQ(mkfifo(path.c_str(), 0666), 0);
                       return std::shared_ptr<void>();
                     },
                     false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Where this user may not write the lock folder (a user outside the group that owns /var/lock),
// the port goes without a lock file of its own but still honours the others'.
TEST(PortLockFolder, UnwritableFolderTakesNoLockFileButHonoursTheOthers) {
  ScratchFolder dir;
  const std::string folder = dir.path() + "/lock";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  test::LockFileHolder holder(folder + "/LCK..held");
  ASSERT_TRUE(holder.holds());
  // Root may write anywhere: it is made the ordinary user; an ordinary user loses the right.
  const bool root = geteuid() == 0;
  if (!root) {
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  }
  // 0 taken without a lock file, 1 taken with one, 2 refused, 3 a setup failure.
  auto takeAsOrdinaryUser = [&](const std::string& name) {
    const pid_t child = fork();
    if (child == 0) {
      if (root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(3);
      PortLock lock;
      _exit(!lock.take({name}, {folder}) ? 2 : lock.held() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(takeAsOrdinaryUser("LCK..free"), 0);
  EXPECT_EQ(takeAsOrdinaryUser("LCK..held"), 2);
  chmod(folder.c_str(), 0755);
  struct stat left {};
  EXPECT_NE(lstat((folder + "/LCK..free").c_str(), &left), 0);
}

// The names others may hold a port under: the device's own first (the one this process takes),
// then the path it was opened by when that names another device file, then the last part alone.
TEST(PortLockNames, DeviceNameFirstThenTheOthersOnce) {
  EXPECT_EQ(PortLockName("/dev/pts/10"), "LCK..pts_10");
  EXPECT_EQ(PortLockName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(PortLockNames("/dev/ttyUSB0", "/dev/ttyUSB0"),
            std::vector<std::string>{"LCK..ttyUSB0"});
  EXPECT_EQ(PortLockNames("/dev/serial/by-id/usb-x", "/dev/ttyUSB0"),
            (std::vector<std::string>{"LCK..ttyUSB0", "LCK..serial_by-id_usb-x"}));
  EXPECT_EQ(PortLockNames("/run/user/1000/doraviz/ports/alpha", "/dev/pts/10"),
            (std::vector<std::string>{"LCK..pts_10", "LCK..10"}));
}

// A program that made the terminal exclusive with TIOCEXCL (screen does) keeps everyone else but
// root out; root is kept out too, and let in once the flag is cleared.
TEST(PosixPortOpen, TerminalMadeExclusiveByAnotherProgramIsRefusedEvenToRoot) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  std::string error;
  {
    test::ExclusiveHolder holder(pty.path());
    ASSERT_TRUE(holder.holds());
    EXPECT_FALSE(PosixPort::Open(pty.path(), &error));
    EXPECT_EQ(error, pty.path() + ": the port is in use by another program");
  }
  EXPECT_TRUE(PosixPort::Open(pty.path(), &error)) << error;
}

// On a real serial device the port also takes TIOCEXCL: a program that opens the device without
// flock, as an ordinary user, is refused while the port is held, and let in once it is closed.
TEST(PosixPortOpen, RealSerialDeviceRefusesOpenersThatDoNotLock) {
  std::string device;
  for (const char* candidate : {"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyUSB1", "/dev/ttyACM1"})
    if (access(candidate, F_OK) == 0) device = candidate;
  if (device.empty())
    GTEST_SKIP() << "no USB serial adapter here (the on-board UART may be the system console)";
  // The other program: an ordinary user in the device's group, opening without flock.
  auto openAsOrdinaryUser = [&] {
    const pid_t child = fork();
    if (child == 0) {
      struct stat status {};
      ::stat(device.c_str(), &status);
      const gid_t group = status.st_gid;
      if (geteuid() == 0 && (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(65534) != 0))
        _exit(3);
      const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      _exit(fd >= 0 ? 0 : errno == EBUSY ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string error;
  {
    auto port = PosixPort::Open(device, &error);
    if (!port) GTEST_SKIP() << error;
    EXPECT_EQ(openAsOrdinaryUser(), 1) << "a program that does not flock got in";
  }
  EXPECT_EQ(openAsOrdinaryUser(), 0) << "the device stayed exclusive after the port closed";
}

struct OpenErrorCase {
  const char* name;
  const char* entry;   // made in a temporary directory: "missing", "file" or "dangling"
  const char* reason;  // what the operator is told after "<path>: "
};

class OpenErrorTest : public ::testing::TestWithParam<OpenErrorCase> {};

TEST_P(OpenErrorTest, SaysWhyInWords) {
  const OpenErrorCase& c = GetParam();
  ScratchFolder dir;
  const std::string path = dir.path() + "/" + c.entry;
  if (std::string(c.entry) == "file") {
    ASSERT_EQ(close(open(path.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  } else if (std::string(c.entry) == "dangling") {
    ASSERT_EQ(symlink("/dev/no-such-device", path.c_str()), 0);
  }
  std::string error;
  EXPECT_FALSE(PosixPort::Open(path, &error));
  EXPECT_EQ(error, path + ": " + c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, OpenErrorTest,
    ::testing::Values(OpenErrorCase{"NoSuchPort", "missing", "no such port"},
                      OpenErrorCase{"DanglingLink", "dangling", "no such port"},
                      OpenErrorCase{"RegularFile", "file", "not a serial port"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- The line --------------------------------------------------------------------------------

TEST(PosixPortLine, BoardPortOnAPtyCarriesEveryByteValueUnchanged) {
  // A pty has no modem lines: clearing or raising DTR is refused there and must not fail the
  // open. Every byte value must cross both ways: no echo, no CR/LF rewriting, no XON/XOFF.
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  auto serial = MakeSystemSerial();
  const StopRequest noStop;
  Environment env{*serial, SystemClock(), noStop};
  std::string name = pty.path(), error;
  PortHandle port = OpenBoardPort(env, name, &error);
  ASSERT_TRUE(port) << error;
  EXPECT_EQ(name, pty.path());  // never rewritten on this system
  LinkSettings raisedDtr;
  raisedDtr.dtrEnabled = true;
  EXPECT_TRUE(port->applyLinkSettings(raisedDtr));
  EXPECT_TRUE(port->applyLinkSettings(LinkSettings{}));

  std::string all;
  for (int value = 0; value < 256; ++value) all.push_back(static_cast<char>(value));
  uint32_t written = 0;
  ASSERT_TRUE(port->write(all, written));
  EXPECT_EQ(written, 256u);
  EXPECT_EQ(pty.take(512, 1s), all);

  pty.send(all);
  std::vector<uint8_t> buffer(256);
  uint32_t received = 0;
  ASSERT_TRUE(port->read(buffer.data(), 256, received));
  EXPECT_EQ(Bytes(buffer, received), all);
}

// One operation ends with a command and closes the port; the next opens it before the far end of
// the pseudo-terminal has read that command. The command still reaches the board, and only the
// board's stale answers are dropped.
TEST(PosixPortLine, NextOpenerKeepsWhatTheLastSentAndDropsStaleInput) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  uint32_t written = 0;
  {
    auto first = PosixPort::Open(pty.path(), nullptr);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->write(std::string("#\xaa\x55"), written));
  }
  pty.send("stale");
  auto next = PosixPort::Open(pty.path(), nullptr);
  ASSERT_TRUE(next);
  ASSERT_TRUE(next->write(std::string("b#"), written));
  EXPECT_EQ(pty.take(5, 1s),
            "#\xaa\x55"
            "b#");

  next->setTimeouts({0, 0, 50, 20, 200});
  std::vector<uint8_t> buffer(8);
  uint32_t received = 0;
  ASSERT_TRUE(next->read(buffer.data(), 8, received));
  EXPECT_EQ(Bytes(buffer, received), "");
}

// A port that turns out to hold no board (a GPS at 9600 baud in canonical mode, say) is given back
// with the line settings it had: the probe leaves no trace in them.
TEST(PosixPortLine, ClosingGivesTheLineBackAsItWasFound) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  const int watcher = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(watcher, 0);
  termios found{};
  ASSERT_EQ(tcgetattr(watcher, &found), 0);
  found.c_lflag |= ICANON | ECHO;
  found.c_iflag |= ICRNL | IXON;
  found.c_cflag |= HUPCL;
  cfsetispeed(&found, B9600);
  cfsetospeed(&found, B9600);
  ASSERT_EQ(tcsetattr(watcher, TCSANOW, &found), 0);
  ASSERT_EQ(tcgetattr(watcher, &found), 0);
  const auto same = [](const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b) &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
  };

  {
    auto serial = MakeSystemSerial();
    const StopRequest noStop;
    Environment env{*serial, SystemClock(), noStop};
    std::string name = pty.path(), error;
    PortHandle port = OpenBoardPort(env, name, &error);
    ASSERT_TRUE(port) << error;
    termios open{};
    ASSERT_EQ(tcgetattr(watcher, &open), 0);
    EXPECT_EQ(cfgetospeed(&open), B115200);
    EXPECT_EQ(open.c_lflag & (ICANON | ECHO), 0u);
  }
  termios after{};
  ASSERT_EQ(tcgetattr(watcher, &after), 0);
  EXPECT_TRUE(same(after, found)) << "the line kept the board's settings";
  close(watcher);
}

TEST(PosixPortLine, UnpluggedBoardFailsTheReadKeepingWhatCame) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  auto port = PosixPort::Open(pty.path(), nullptr);
  ASSERT_TRUE(port);
  port->setTimeouts(kDefaultTimeouts);

  // Three bytes, then the board goes while the read still waits for more (well inside its
  // 200 ms interval).
  std::thread board([&] {
    pty.send("abc");
    std::this_thread::sleep_for(50ms);
    pty.hangUp();
  });
  std::vector<uint8_t> buffer(32);
  uint32_t received = 0;
  EXPECT_FALSE(port->read(buffer.data(), 32, received));
  board.join();
  EXPECT_EQ(Bytes(buffer, received), "abc");

  // Gone for good: reads and writes fail without waiting for their time-outs.
  EXPECT_FALSE(port->read(buffer.data(), 32, received));
  EXPECT_EQ(received, 0u);
  uint32_t written = 0;
  EXPECT_FALSE(port->write(std::string("b#"), written));
}

TEST(PosixPortLine, WriteStopsAtItsDeadlineWhenNobodyReads) {
  TestPty pty;  // its master never reads, so the pty fills up
  ASSERT_TRUE(pty.ok());
  auto port = PosixPort::Open(pty.path(), nullptr);
  ASSERT_TRUE(port);
  port->setTimeouts({0, 0, 0, 0, 100});
  const std::string lots(1 << 20, 'x');
  uint32_t written = 0;
  EXPECT_TRUE(port->write(lots, written));  // a write that times out still succeeds
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, lots.size());
}

// --- The read rule in real time ----------------------------------------------------------------

struct Send {
  std::chrono::milliseconds at;  // after the read began
  std::string bytes;
};

struct RealTimeReadCase {
  const char* name;
  std::vector<Send> board;
  Timeouts timeouts;
  uint32_t asked;
  std::string expect;
  bool endsBeforeTotal = false;  // checked with seconds to spare
};

class RealTimeReadTest : public ::testing::TestWithParam<RealTimeReadCase> {};

TEST_P(RealTimeReadTest, EndsWithTheRightBytes) {
  // The gaps between the board's bytes are many times the time-out that must (or must not) end
  // the read in between, so a loaded machine does not change the outcome.
  const RealTimeReadCase& c = GetParam();
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  auto port = PosixPort::Open(pty.path(), nullptr);
  ASSERT_TRUE(port);
  port->setTimeouts(c.timeouts);

  const auto start = std::chrono::steady_clock::now();
  std::thread board([&] {
    for (const Send& send : c.board) {
      std::this_thread::sleep_until(start + send.at);
      pty.send(send.bytes);
    }
  });
  std::vector<uint8_t> buffer(c.asked);
  uint32_t received = 0;
  const bool ok = port->read(buffer.data(), c.asked, received);
  const auto took = std::chrono::steady_clock::now() - start;
  board.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(Bytes(buffer, received), c.expect);
  const std::chrono::milliseconds total(c.timeouts.readTotalMs(c.asked));
  if (c.expect.empty()) {
    EXPECT_GE(took, total);  // silence: no giving up before the total time
  }
  if (c.endsBeforeTotal) {
    EXPECT_LT(took, total);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealTimeReadTest,
    ::testing::Values(
        RealTimeReadCase{"FullCountEndsAtOnce",
                         {{0ms, "0123456789ab"}},
                         {0, 0, 3000, 0, 0},
                         10,
                         "0123456789",
                         true},
        RealTimeReadCase{"IntervalEndsAShortAnswer",
                         {{0ms, "abc"}, {600ms, "late"}},
                         {30, 0, 3000, 0, 0},
                         64,
                         "abc"},
        RealTimeReadCase{"IntervalWaitsForTheFirstByte",
                         {{200ms, "x"}, {800ms, "late"}},
                         {20, 0, 3000, 0, 0},
                         64,
                         "x"},
        RealTimeReadCase{
            "NoIntervalTimerWithZero", {{0ms, "a"}, {200ms, "b"}}, {0, 0, 700, 0, 0}, 64, "ab"},
        RealTimeReadCase{
            "TotalEndsAGappyAnswer", {{0ms, "a"}, {800ms, "b"}}, {0, 1, 300, 0, 0}, 4, "a"},
        RealTimeReadCase{"SilenceTakesTheTotal", {}, {200, 10, 60, 0, 0}, 8, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- The stop ----------------------------------------------------------------------------------

// A stop requested on another thread, as a window's Stop is, ends a read that waits for a silent
// board (10.6 s by its own deadline): the read fails, as on a lost link, where one that ran to its
// deadline would succeed with nothing. Whichever comes first, the stop or the read's wait, the
// outcome is the same. How soon it ends is measured by the All Boards end-to-end test's log.
TEST(PosixPortStop, AStopFromAnotherThreadEndsAWaitingRead) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  StopRequest stop;
  std::string error;
  auto port = PosixPort::Open(pty.path(), stop, &error);
  ASSERT_TRUE(port) << error;
  port->setTimeouts(kDefaultTimeouts);
  std::thread window([&] {
    std::this_thread::sleep_for(100ms);
    stop.request(SIGINT);
  });
  std::vector<uint8_t> buffer(255);
  uint32_t received = 0;
  EXPECT_FALSE(port->read(buffer.data(), 255, received));
  window.join();
  EXPECT_EQ(received, 0u);

  // A write that begins after the stop is not the port's to refuse (OpenBoardPort's port does);
  // the port itself still writes, so a write under way is never cut short.
  uint32_t written = 0;
  EXPECT_TRUE(port->write(std::string("b#"), written));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(pty.take(2), "b#");
}

// The POSIX port's causes come out as the operator's words: a port another opener holds, and a
// device that is gone.
TEST(PosixPortOpen, CausesAreToldInTheOperatorsWords) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  std::string error;
  auto holder = PosixPort::Open(pty.path(), &error);
  ASSERT_TRUE(holder) << error;
  EXPECT_FALSE(PosixPort::Open(pty.path(), &error));
  EXPECT_EQ(PortOpenFailureText(pty.path(), error),
            pty.path() +
                " is in use by another program. Close the program that holds it, then "
                "try again.");
  const std::string gone = "/dev/ttyUSB-doraviz-gone";
  EXPECT_FALSE(PosixPort::Open(gone, &error));
  EXPECT_EQ(PortOpenFailureText(gone, error),
            gone + " is no longer there (unplugged?). Plug the board in and press Find... again.");
}

}  // namespace
}  // namespace doraviz
