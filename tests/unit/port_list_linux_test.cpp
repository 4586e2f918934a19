// Where Linux finds serial ports: real devices first, then the virtual ports that the simulated
// board (or an operator) publishes as symlinks in a per-user directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "core/link/clock.h"
#include "core/link/serial_link.h"
#include "core/platform/port_list.h"
#include "core/platform/system_serial.h"
#include "core/platform/virtual_ports.h"
#include "support/pty_fixture.h"
#include "support/scratch_folder.h"

namespace doraviz {
namespace {

using test::ScratchFolder;
using test::TestPty;

// Points XDG_RUNTIME_DIR at a fresh directory, or unsets it, for one test.
class RuntimeDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  std::vector<std::string> listed() {
    std::vector<std::string> ports;
    EXPECT_TRUE(EnumerateSerialPorts(*MakeSystemSerial(), ports));
    return ports;
  }
  std::vector<std::string> listedVirtual() {
    std::vector<std::string> ports = listed(), result;
    for (const std::string& port : ports)
      if (port.rfind(runtime_.path(), 0) == 0) result.push_back(port);
    return result;
  }

  ScratchFolder runtime_;
  std::optional<std::string> saved_;
};

TEST_F(RuntimeDirTest, DirectoryFollowsTheRuntimeDirectory) {
  EXPECT_EQ(VirtualPortsDirectory(), runtime_.path() + "/doraviz/ports");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(VirtualPortsDirectory(), "/tmp/doraviz-" + std::to_string(geteuid()) + "/ports");
  setenv("XDG_RUNTIME_DIR", "", 1);
  EXPECT_EQ(VirtualPortsDirectory(), "/tmp/doraviz-" + std::to_string(geteuid()) + "/ports");
}

TEST_F(RuntimeDirTest, ListsLinksToTerminalsAfterTheRealPorts) {
  TestPty board2, board10;
  ASSERT_TRUE(board2.ok() && board10.ok());
  std::string error;
  ASSERT_TRUE(MakeVirtualPortsDirectory(&error)) << error;
  const std::string dir = VirtualPortsDirectory();
  const std::string regular = runtime_.path() + "/regular";
  ASSERT_EQ(close(open(regular.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  ASSERT_EQ(close(open((dir + "/plain-file").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  ASSERT_EQ(symlink(board10.path().c_str(), (dir + "/board10").c_str()), 0);
  ASSERT_EQ(symlink(board2.path().c_str(), (dir + "/board2").c_str()), 0);
  ASSERT_EQ(symlink("/dev/pts/no-such-pty", (dir + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink(regular.c_str(), (dir + "/to-a-file").c_str()), 0);
  ASSERT_EQ(symlink(board2.path().c_str(), (dir + "/.hidden").c_str()), 0);

  const std::vector<std::string> ports = listed();
  const std::vector<std::string> expected = {dir + "/board2", dir + "/board10"};
  ASSERT_GE(ports.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(ports.end() - 2, ports.end()), expected);
  for (auto it = ports.begin(); it != ports.end() - 2; ++it)
    EXPECT_EQ(it->rfind("/dev/", 0), 0u) << *it << " is neither a device nor a virtual port";

  // A listed virtual port opens like any other.
  std::string name = expected[0];
  const auto serial = MakeSystemSerial();
  const StopRequest noStop;
  Environment env{*serial, SystemClock(), noStop};
  EXPECT_TRUE(OpenBoardPort(env, name, &error)) << error;
}

TEST_F(RuntimeDirTest, IgnoresADirectoryOthersCanWrite) {
  // Anyone could plant a link there, leading the program to a device of their choosing.
  TestPty board;
  ASSERT_TRUE(board.ok());
  std::string error;
  ASSERT_TRUE(MakeVirtualPortsDirectory(&error)) << error;
  const std::string dir = VirtualPortsDirectory();
  ASSERT_EQ(symlink(board.path().c_str(), (dir + "/board").c_str()), 0);
  EXPECT_EQ(listedVirtual(), std::vector<std::string>{dir + "/board"});
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  EXPECT_TRUE(listedVirtual().empty());
  EXPECT_FALSE(MakeVirtualPortsDirectory(&error));
}

TEST_F(RuntimeDirTest, NoDirectoryListsNoVirtualPort) {
  EXPECT_TRUE(listedVirtual().empty());
}

// The kernel names its consoles under /dev, several on a line ("tty0 ttyS0"); the console is the
// same device whatever name or symlink a port is listed under.
TEST(SystemConsole, IsTheDeviceTheKernelNamesWhateverItsPortIsCalled) {
  TestPty console, other;
  ASSERT_TRUE(console.ok() && other.ok());
  ScratchFolder dir;
  const std::string active = dir.path() + "/active";
  const std::string link = dir.path() + "/field-board";
  ASSERT_EQ(symlink(console.path().c_str(), link.c_str()), 0);
  std::ofstream(active) << "tty0 " << console.path().substr(5) << "\n";  // "pts/N" below /dev

  EXPECT_TRUE(IsConsoleIn(console.path(), active));
  EXPECT_TRUE(IsConsoleIn(link, active));
  EXPECT_FALSE(IsConsoleIn(other.path(), active));
  EXPECT_FALSE(IsConsoleIn(dir.path() + "/missing", active));
  EXPECT_FALSE(IsConsoleIn(console.path(), dir.path() + "/no-console-list"));
}

}  // namespace
}  // namespace doraviz
