// The Windows serial port against the system's own ports: the name a port is opened under, what
// the operator is told when it cannot be, and the exclusive hold. The hold needs a real port,
// named by DORAVIZ_TEST_COM_PORT (a board's, or one of a null-modem emulator's pair).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "core/link/clock.h"
#include "core/link/serial_link.h"
#include "core/platform/system_serial.h"

namespace doraviz {
namespace {

// Wine's ntdll exports its version; that of Windows does not.
bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct MissingPortCase {
  const char* name;
  const char* port;
  const char* openedAs;  // the caller's string afterwards, and the name in the message
};

class MissingPortTest : public ::testing::TestWithParam<MissingPortCase> {};

TEST_P(MissingPortTest, IsNamedInItsDevicePathFormAndSaidSo) {
  const MissingPortCase& c = GetParam();
  auto serial = MakeSystemSerial();
  StopRequest stop;
  Environment env{*serial, SystemClock(), stop};
  std::string name = c.port, error;
  EXPECT_FALSE(OpenBoardPort(env, name, &error));
  EXPECT_EQ(name, c.openedAs);
  EXPECT_EQ(error, std::string(c.openedAs) + ": no such port");
}

INSTANTIATE_TEST_SUITE_P(Names, MissingPortTest,
                         ::testing::Values(MissingPortCase{"ShortName", "COM9", "COM9"},
                                           MissingPortCase{"LongName", "COM219", "\\\\.\\COM219"},
                                           MissingPortCase{"DevicePathKept", "\\\\.\\COM218",
                                                           "\\\\.\\COM218"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Win32PortOpen, SecondOpenFailsUntilTheFirstCloses) {
  if (RunningUnderWine())
    GTEST_SKIP() << "Wine does not make a COM port exclusive: a second open without sharing "
                    "succeeds there";
  const char* port = std::getenv("DORAVIZ_TEST_COM_PORT");
  if (port == nullptr || *port == '\0')
    GTEST_SKIP() << "needs a serial port: set DORAVIZ_TEST_COM_PORT (COM3, say)";
  auto serial = MakeSystemSerial();
  StopRequest stop;
  Environment env{*serial, SystemClock(), stop};
  std::string name = port, error;
  PortHandle first = OpenBoardPort(env, name, &error);
  ASSERT_TRUE(first) << error;
  std::string again = port;
  EXPECT_FALSE(OpenBoardPort(env, again, &error));
  EXPECT_EQ(error, again + ": the port is in use by another program");
  first.reset();
  EXPECT_TRUE(OpenBoardPort(env, again, &error)) << error;
}

}  // namespace
}  // namespace doraviz
