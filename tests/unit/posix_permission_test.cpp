// A port refused for lack of permission: the message names the group that owns the device and
// how to join it, or says that joining would not help. Root opens every device, so the real
// refusal is seen from a child that gives up root before it opens the port.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/platform/posix_permission.h"
#include "core/platform/posix_port.h"
#include "support/pty_fixture.h"

namespace doraviz {
namespace {

using test::TestPty;

struct stat Device(gid_t group, mode_t mode) {
  struct stat device {};
  device.st_gid = group;
  device.st_mode = S_IFCHR | mode;
  return device;
}

struct ReasonCase {
  const char* name;
  struct stat device;
  const char* group;
  const char* user;
  std::string expected;
};

class PermissionReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(PermissionReasonTest, NamesTheGroupAndTheFix) {
  const ReasonCase& c = GetParam();
  EXPECT_EQ(PermissionDeniedReason(c.device, c.group, c.user), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PermissionReasonTest,
    ::testing::Values(
        ReasonCase{"Dialout", Device(20, 0660), "dialout", "alice",
                   "permission denied (the port belongs to the group dialout: add the user to it "
                   "with \"sudo usermod -aG dialout alice\", then log in again)"},
        ReasonCase{"UucpUserUnknown", Device(14, 0660), "uucp", nullptr,
                   "permission denied (the port belongs to the group uucp: add the user to it "
                   "with \"sudo usermod -aG uucp $USER\", then log in again)"},
        // A group the system does not name is joined by its number.
        ReasonCase{"UnnamedGroup", Device(4242, 0660), nullptr, "alice",
                   "permission denied (the port belongs to the group 4242: add the user to it "
                   "with \"sudo usermod -aG 4242 alice\", then log in again)"},
        ReasonCase{"GroupMayOnlyRead", Device(20, 0640), "dialout", "alice",
                   "permission denied (the port's group dialout may not use it either; a udev "
                   "rule can give it to a group such as dialout)"},
        ReasonCase{"RootGroup", Device(0, 0660), "root", "alice",
                   "permission denied (the port's group root may not use it either; a udev rule "
                   "can give it to a group such as dialout)"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The pty is handed to a group of the system, readable and writable by its members only.
std::string GiveToGroup(const TestPty& pty, gid_t group) {
  if (chown(pty.path().c_str(), 0, group) != 0 || chmod(pty.path().c_str(), 0660) != 0) return {};
  const struct group* entry = getgrgid(group);
  return entry ? entry->gr_name : std::string();
}

gid_t SomeNamedGroup() {
  const struct group* dialout = getgrnam("dialout");
  return dialout ? dialout->gr_gid : 5;  // tty, on every Linux system
}

TEST(PermissionReason, ReadsTheGroupOfTheDeviceItself) {
  if (geteuid() != 0) GTEST_SKIP() << "handing the pty to a group needs root";
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  const std::string group = GiveToGroup(pty, SomeNamedGroup());
  ASSERT_FALSE(group.empty());
  const std::string reason = PermissionDeniedReason(pty.path());
  EXPECT_NE(reason.find("the group " + group + ":"), std::string::npos) << reason;
  EXPECT_NE(reason.find("sudo usermod -aG " + group + " root"), std::string::npos) << reason;
}

// A user outside the port's group opens it: the open fails with the message that tells the fix.
TEST(PermissionReason, UserOutsideTheGroupIsToldWhichGroupToJoin) {
  if (geteuid() != 0) GTEST_SKIP() << "dropping to an unprivileged user needs root";
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  const std::string group = GiveToGroup(pty, SomeNamedGroup());
  ASSERT_FALSE(group.empty());
  const struct passwd* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "no user nobody";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const std::string name = nobody->pw_name;

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(3);
    std::string error;
    if (PosixPort::Open(pty.path(), &error)) _exit(4);
    const ssize_t written = write(pipeEnds[1], error.data(), error.size());
    _exit(written == static_cast<ssize_t>(error.size()) ? 0 : 5);
  }
  close(pipeEnds[1]);
  std::string error;
  char buffer[512];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    error.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "3: could not drop root, 4: the port opened";
  EXPECT_EQ(error, pty.path() + ": permission denied (the port belongs to the group " + group +
                       ": add the user to it with \"sudo usermod -aG " + group + " " + name +
                       "\", then log in again)");
}

}  // namespace
}  // namespace doraviz
