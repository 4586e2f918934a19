// What the operator is told when the port chosen for an action cannot be opened, from the words
// the ports give: the port, the cause in words and what to do.
#include "core/report/port_open_failure.h"

#include <gtest/gtest.h>

#include "core/link/serial_link.h"
#include "support/sim_fixture.h"

namespace doraviz {
namespace {

struct FailureCase {
  const char* name;
  const char* port;
  const char* error;
  const char* told;
};

class PortOpenFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PortOpenFailureTest, NamesThePortTheCauseAndWhatToDo) {
  const FailureCase& c = GetParam();
  EXPECT_EQ(PortOpenFailureText(c.port, c.error), c.told);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, PortOpenFailureTest,
    ::testing::Values(
        FailureCase{"InUse", "ttyUSB0", "ttyUSB0: the port is in use by another program",
                    "ttyUSB0 is in use by another program. Close the program that holds it, then "
                    "try again."},
        FailureCase{"Gone", "ttyUSB0", "ttyUSB0: no such port",
                    "ttyUSB0 is no longer there (unplugged?). Plug the board in and press Find... "
                    "again."},
        // Opened under its device-path form, named as the port list names it.
        FailureCase{"DevicePathForm", "\\\\.\\COM12", "\\\\.\\COM12: no such port",
                    "COM12 is no longer there (unplugged?). Plug the board in and press Find... "
                    "again."},
        FailureCase{"PermissionWithItsGroup", "ttyUSB0",
                    "ttyUSB0: permission denied (the port belongs to the group dialout: add the "
                    "user to it with \"sudo usermod -aG dialout ann\", then log in again)",
                    "ttyUSB0: permission denied (the port belongs to the group dialout: add the "
                    "user to it with \"sudo usermod -aG dialout ann\", then log in again)."},
        FailureCase{"AnyOtherCause", "ttyS3", "ttyS3: not a serial port",
                    "ttyS3 cannot be opened: not a serial port. Check the board and its cable, "
                    "then press Find... again."},
        FailureCase{"NoCauseGiven", "ttyS3", "",
                    "ttyS3 cannot be opened: the reason is unknown. Check the board and its "
                    "cable, then press Find... again."}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The words come from the ports themselves: a port held by another opener and one that is gone,
// as the simulated board's ports give them (the POSIX port's own are checked in its test).
TEST(PortOpenFailure, TellsTheSimulatedPortsCauses) {
  test::SimWorld world;
  world.serial.addBoard("ttyS0");
  const PortHandle holder = world.serial.open("ttyS0", world.stop, nullptr);
  std::string held = "ttyS0", gone = "ttyS9", error;
  EXPECT_FALSE(OpenBoardPort(world.env, held, &error));
  EXPECT_EQ(PortOpenFailureText(held, error),
            "ttyS0 is in use by another program. Close the program that holds it, then try "
            "again.");
  EXPECT_FALSE(OpenBoardPort(world.env, gone, &error));
  EXPECT_EQ(PortOpenFailureText(gone, error),
            "ttyS9 is no longer there (unplugged?). Plug the board in and press Find... again.");
}

}  // namespace
}  // namespace doraviz
