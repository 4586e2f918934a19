// The names of the boards' files in a run of several boards: by the adapter's serial number where
// there is one, so that a board's files sort together whichever socket it was in, and as before
// for a port without one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/retrieval/board_file_names.h"

namespace doraviz {
namespace {

std::tm Morning() {
  std::tm at{};
  at.tm_year = 2026 - 1900;
  at.tm_mon = 0;  // January
  at.tm_mday = 5;
  at.tm_hour = 7;
  at.tm_min = 3;
  at.tm_sec = 9;
  return at;
}

PortIdentity Usb(const std::string& port, const std::string& serial,
                 std::optional<int> interfaceNumber = std::nullopt, uint16_t product = 0x6001) {
  PortIdentity identity = NameOnlyIdentity(port);
  identity.usb.emplace();
  identity.usb->vendorId = 0x0403;
  identity.usb->productId = product;
  identity.usb->serialNumber = serial;
  identity.usb->interfaceNumber = interfaceNumber;
  return identity;
}

struct NamesCase {
  const char* name;
  std::vector<PortIdentity> ports;
  std::vector<std::string> files;  // each port's records file, type "1Q", in order
};

TEST(BoardFileNames, AdapterSerialThenPortThenType) {
  const NamesCase cases[] = {
      {"NoIdentityKeepsTheOldName",
       {NameOnlyIdentity("/dev/ttyUSB0"), NameOnlyIdentity("/run/user/1000/doraviz/ports/demo"),
        NameOnlyIdentity("\\\\.\\COM10")},
       {"1Q_ttyUSB0_20260105-070309.csv", "1Q_demo_20260105-070309.csv",
        "1Q_COM10_20260105-070309.csv"}},
      {"SerialNumberFirst",
       {Usb("/dev/ttyUSB3", "A50285BI", 0), Usb("COM3", "A6008isP")},
       {"A50285BI_ttyUSB3_1Q_20260105-070309.csv", "A6008isP_COM3_1Q_20260105-070309.csv"}},
      {"AdapterWithoutSerialNumberKeepsTheOldName",
       {Usb("/dev/ttyUSB0", "", 0, 0x7523)},
       {"1Q_ttyUSB0_20260105-070309.csv"}},
      {"BothPortsOfADualAdapterTellTheirInterface",
       {Usb("/dev/ttyUSB0", "FT4ABC", 0, 0x6010), Usb("/dev/ttyUSB1", "FT4ABC", 1, 0x6010)},
       {"FT4ABC-if00_ttyUSB0_1Q_20260105-070309.csv",
        "FT4ABC-if01_ttyUSB1_1Q_20260105-070309.csv"}},
      {"ASecondInterfaceAloneStillTellsIt",
       {Usb("/dev/ttyUSB1", "FT4ABC", 1, 0x6010)},
       {"FT4ABC-if01_ttyUSB1_1Q_20260105-070309.csv"}},
      {"TwoSingleAdaptersOfOneSerialKeepApartByPort",
       {Usb("/dev/ttyUSB0", "0001", 0), Usb("/dev/ttyUSB1", "0001", 0, 0x6015)},
       {"0001_ttyUSB0_1Q_20260105-070309.csv", "0001_ttyUSB1_1Q_20260105-070309.csv"}},
      {"SerialNumberMadeSafe",
       {Usb("/dev/ttyACM0", "AB/CD:1.", 0)},
       {"AB_CD_1__ttyACM0_1Q_20260105-070309.csv"}},
      {"PortPartsThatMeetKeepApart",
       {Usb("/dev/ttyUSB0", "A50285BI"), NameOnlyIdentity("/other/ttyUSB0")},
       {"A50285BI_ttyUSB0_1Q_20260105-070309.csv", "1Q_ttyUSB0-2_20260105-070309.csv"}},
  };
  for (const NamesCase& c : cases) {
    const std::vector<BoardFileLabel> labels = BoardFileLabels(c.ports);
    ASSERT_EQ(labels.size(), c.files.size()) << c.name;
    for (size_t i = 0; i < labels.size(); ++i)
      EXPECT_EQ(BoardFileName(labels[i], "1Q", Morning()), c.files[i]) << c.name << " " << i;
  }
}

// One board's records and traces, whichever socket it was in, begin alike; the type keeps its
// place and its safety, and a trace takes its own extension.
TEST(BoardFileNames, OneBoardInAnotherSocketSortsWithItself) {
  const BoardFileLabel before = BoardFileLabels({Usb("/dev/ttyUSB3", "A50285BI", 0)})[0];
  const BoardFileLabel after = BoardFileLabels({Usb("/dev/ttyUSB0", "A50285BI", 0)})[0];
  EXPECT_EQ(BoardFileName(before, "unknown", Morning()),
            "A50285BI_ttyUSB3_unknown_20260105-070309.csv");
  EXPECT_EQ(BoardFileName(after, "A/B", Morning(), ".trace"),
            "A50285BI_ttyUSB0_A_B_20260105-070309.trace");
  EXPECT_EQ(BoardFileName(BoardFileLabels({NameOnlyIdentity("/dev/ttyUSB0")})[0], "1Q", Morning(),
                          ".trace"),
            "1Q_ttyUSB0_20260105-070309.trace");
}

}  // namespace
}  // namespace doraviz
