// The command line's commands run on the in-memory boards, as the program runs them but on the
// virtual clock: what the every-board commands tell the operator (a port that could not be opened,
// the console left alone, what a firmware update saw), the exit code of status, and options. Their
// workers run at once, so the ThreadSanitizer build runs these too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "cli/command.h"
#include "cli/command_table.h"
#include "core/firmware/firmware_update.h"
#include "support/firmware_image.h"
#include "support/sim_fixture.h"
#include "support/upload_files.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace doraviz::cli {
namespace {

// A sanitizer's report goes to the real stderr, not into the output a test captures, which is lost
// when the sanitizer ends the process.
void KeepSanitizerReportsOnStderr() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  static const int stderrAsFound = dup(STDERR_FILENO);
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(stderrAsFound)));
#endif
}

using test::SimWorld;

struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the command `name` of the tool on `env`, its output collected.
Ran RunCommand(Environment& env, const std::string& name, const CommandArgs& args) {
  const Command* command = nullptr;
  for (const Command* each : CommandTable())
    if (name == each->name) command = each;
  if (!command) return {};
  KeepSanitizerReportsOnStderr();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Ran ran;
  ran.code = command->run(env, args);
  std::fflush(stdout);
  std::fflush(stderr);
  ran.out = ::testing::internal::GetCapturedStdout();
  ran.err = ::testing::internal::GetCapturedStderr();
  return ran;
}

std::string LastLine(const std::string& text) {
  const size_t end = text.size() - (!text.empty() && text.back() == '\n');
  const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

// The one argument of an every-board command; firmware-all without its check after the burn, as
// these runs are about what every such command tells alike.
CommandArgs ArgsOf(const std::string& command, const std::string& argument) {
  if (command == "firmware-all") return {argument, "--no-check"};
  return {argument};
}

struct EveryBoardCase {
  const char* command;
  std::string summary;  // after "n of m "
};
void PrintTo(const EveryBoardCase& c, std::ostream* os) {
  *os << c.command;
}

class EveryBoardCommandTest : public ::testing::TestWithParam<EveryBoardCase> {
 protected:
  // The command's one argument: a folder for the records, a shortcut file or an image.
  std::string Argument() {
    const std::string command = GetParam().command;
    if (command == "retrieve-all") return folder.file("records");
    if (command == "shortcuts-all") {
      test::WriteBytes(folder.file("table.bcf"), "AB,Salmon\nCD,Trout\n");
      return folder.file("table.bcf");
    }
    test::WriteBytes(folder.file("new.eeprom"), test::MakeImage(600));
    return folder.file("new.eeprom");
  }

  test::ScratchFolder folder;
};

// A port held by another program may hold a board: the run names it with the cause, counts it in
// the summary and fails, even when every board it found succeeded. The system console stays in the
// probe log but hears nothing.
TEST_P(EveryBoardCommandTest, APortThatCannotBeOpenedIsToldAndFailsTheRun) {
  const EveryBoardCase& c = GetParam();
  SimWorld world;
  world.serial.addBoard("ttyS0");
  world.serial.addBoard("ttyS1");
  world.serial.addSilentPort("ttyS2");
  sim::BoardModel& console = world.serial.addBoard("ttyS3");
  world.serial.makeConsole("ttyS3");
  PortHandle holder = world.serial.open("ttyS1", world.stop, nullptr);  // another program has it
  const std::string argument = Argument();

  const Ran held = RunCommand(world.env, c.command, ArgsOf(c.command, argument));

  EXPECT_EQ(held.code, 1) << held.err;
  EXPECT_NE(held.out.find("Trying ttyS1(err)\r\n"), std::string::npos) << held.out;
  EXPECT_NE(held.out.find("Trying ttyS3(skipped: system console)\r\n"), std::string::npos);
  EXPECT_NE(held.err.find("ttyS1: cannot be opened: the port is in use by another program\n"),
            std::string::npos)
      << held.err;
  EXPECT_EQ(LastLine(held.out), "1 of 1 " + c.summary + "; 1 port could not be opened");
  EXPECT_TRUE(console.state().received.empty());
  EXPECT_EQ(world.serial.openCount("ttyS3"), 0);

  holder.reset();
  const Ran free = RunCommand(world.env, c.command, ArgsOf(c.command, argument));
  EXPECT_EQ(free.code, 0) << free.err;
  EXPECT_EQ(free.err.find("cannot be opened"), std::string::npos) << free.err;
  EXPECT_EQ(LastLine(free.out), "2 of 2 " + c.summary);
}

// Without the system's port list there is nothing to work on: the run says so and fails, and no
// port is touched.
TEST_P(EveryBoardCommandTest, APortListThatCannotBeHadFailsTheRun) {
  SimWorld world;
  world.serial.addBoard("ttyS0");
  world.serial.failListing();

  const Ran run = RunCommand(world.env, GetParam().command, ArgsOf(GetParam().command, Argument()));

  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(LastLine(run.err), "The serial ports cannot be listed.") << run.err;
  EXPECT_EQ(run.out.find("Trying"), std::string::npos) << run.out;
  EXPECT_EQ(world.serial.openCount("ttyS0"), 0);
}

// Two names of one device (a virtual port linked to it) are one board: worked once, under the
// name listed first, where two workers would have fought over the port and failed the run.
TEST_P(EveryBoardCommandTest, TwoNamesOfOneDeviceAreOneBoard) {
  const EveryBoardCase& c = GetParam();
  SimWorld world;
  world.serial.addBoard("ttyS0");
  world.serial.addBoard("ttyUSB0");
  world.serial.addAlias("field-board", "ttyUSB0");
  world.serial.addAlias("usb-FTDI_FT232R_A50285BI-if00-port0", "ttyUSB0");

  const Ran run = RunCommand(world.env, c.command, ArgsOf(c.command, Argument()));

  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(LastLine(run.out), "2 of 2 " + c.summary);
  EXPECT_NE(run.out.find("Trying ttyUSB0...Found!"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("field-board"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("usb-FTDI"), std::string::npos) << run.out;
  EXPECT_EQ(world.serial.openCount("ttyUSB0"), world.serial.openCount("ttyS0"));
}

// --only works the ports whose name, by-id name or adapter serial number the wildcard matches, and
// no other port is opened; a pattern that matches none fails the run before any port is touched.
struct OnlyCase {
  const char* name;
  const char* pattern;
  std::vector<std::string> worked;  // the ports probed, in list order
};

class OnlyOptionTest : public ::testing::TestWithParam<std::tuple<EveryBoardCase, OnlyCase>> {};

TEST_P(OnlyOptionTest, WorksOnlyTheMatchingPorts) {
  const EveryBoardCase& command = std::get<0>(GetParam());
  const OnlyCase& c = std::get<1>(GetParam());
  SimWorld world;
  const std::vector<std::string> all = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1",
                                        "/run/user/1000/doraviz/ports/field-board"};
  for (const std::string& port : all) world.serial.addBoard(port);
  PortIdentity ftdi;
  ftdi.usb.emplace();
  ftdi.usb->serialNumber = "A50285BI";
  ftdi.byIdName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  world.serial.setIdentity("/dev/ttyUSB0", ftdi);
  PortIdentity acm;
  acm.usb.emplace();
  acm.usb->serialNumber = "E660583883";
  world.serial.setIdentity("/dev/ttyUSB1", acm);
  test::ScratchFolder folder;
  std::string argument = folder.file("records");
  if (std::string(command.command) == "shortcuts-all") {
    argument = folder.file("table.bcf");
    test::WriteBytes(argument, "AB,Salmon\n");
  } else if (std::string(command.command) == "firmware-all") {
    argument = folder.file("new.eeprom");
    test::WriteBytes(argument, test::MakeImage(600));
  }

  CommandArgs args = ArgsOf(command.command, argument);
  args.insert(args.begin(), {"--only", c.pattern});
  const Ran run = RunCommand(world.env, command.command, args);

  for (const std::string& port : all) {
    const bool worked = std::find(c.worked.begin(), c.worked.end(), port) != c.worked.end();
    EXPECT_EQ(world.serial.openCount(port) > 0, worked) << port;
    EXPECT_EQ(run.out.find("Trying " + port + "...") != std::string::npos, worked) << port << "\n"
                                                                                   << run.out;
  }
  if (c.worked.empty()) {
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "no listed port matches " + std::string(c.pattern) + "\n");
  } else {
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(LastLine(run.out), std::to_string(c.worked.size()) + " of " +
                                     std::to_string(c.worked.size()) + " " + command.summary);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, OnlyOptionTest,
    ::testing::Combine(
        ::testing::Values(EveryBoardCase{"retrieve-all", "boards uploaded completely"},
                          EveryBoardCase{"shortcuts-all", "boards took the species table"},
                          EveryBoardCase{"firmware-all",
                                         "boards took the image and were sent the burn command"}),
        ::testing::Values(
            OnlyCase{"ShortNameWildcard", "ttyUSB*", {"/dev/ttyUSB0", "/dev/ttyUSB1"}},
            OnlyCase{"WholePath", "/dev/ttyS0", {"/dev/ttyS0"}},
            OnlyCase{"VirtualPortName", "field-*", {"/run/user/1000/doraviz/ports/field-board"}},
            OnlyCase{"SerialNumber", "A50285BI", {"/dev/ttyUSB0"}},
            OnlyCase{"SerialNumberSet", "[AE]*", {"/dev/ttyUSB0", "/dev/ttyUSB1"}},
            OnlyCase{"ByIdName", "usb-FTDI_*", {"/dev/ttyUSB0"}},
            OnlyCase{"MatchesNone", "ttyACM*", {}})),
    [](const auto& test) {
      std::string name = std::get<0>(test.param).command;
      name.erase(name.find('-'), 1);
      return name + "_" + std::get<1>(test.param).name;
    });

INSTANTIATE_TEST_SUITE_P(
    Commands, EveryBoardCommandTest,
    ::testing::Values(EveryBoardCase{"retrieve-all", "boards uploaded completely"},
                      EveryBoardCase{"shortcuts-all", "boards took the species table"},
                      EveryBoardCase{"firmware-all",
                                     "boards took the image and were sent the burn command"}),
    [](const auto& test) {
      std::string name = test.param.command;
      name.erase(name.find('-'), 1);
      return name;
    });

// ports prints the names alone, as scripts read them; --long adds what the system knows of each
// port's adapter, in columns, "-" where it knows nothing.
TEST(PortsCommand, LongListingShowsEachAdaptersIdentity) {
  SimWorld world;
  world.serial.addBoard("/dev/ttyS0");
  world.serial.addBoard("/dev/ttyUSB0");
  PortIdentity ftdi;
  ftdi.description = "FTDI FT232R USB UART";
  ftdi.usb.emplace();
  ftdi.usb->vendorId = 0x0403;
  ftdi.usb->productId = 0x6001;
  ftdi.usb->serialNumber = "A50285BI";
  ftdi.byIdName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  world.serial.setIdentity("/dev/ttyUSB0", ftdi);
  PortIdentity odd;
  odd.description = "Bad\x1b[2Jname";  // a device's own string may hold control bytes
  world.serial.addBoard("/dev/ttyACM0");
  world.serial.setIdentity("/dev/ttyACM0", odd);

  const Ran plain = RunCommand(world.env, "ports", {});
  EXPECT_EQ(plain.code, 0);
  EXPECT_EQ(plain.out, "/dev/ttyS0\n/dev/ttyUSB0\n/dev/ttyACM0\n");

  const Ran long_ = RunCommand(world.env, "ports", {"--long"});
  EXPECT_EQ(long_.code, 0) << long_.err;
  EXPECT_EQ(long_.out,
            "PORT          VID:PID    SERIAL    DESCRIPTION           BY-ID\n"
            "/dev/ttyS0    -          -         -                     -\n"
            "/dev/ttyUSB0  0403:6001  A50285BI  FTDI FT232R USB UART  "
            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
            "/dev/ttyACM0  -          -         Bad?[2Jname           -\n");
}

TEST(PortsCommand, APortListThatCannotBeHadFailsWithNothingOnStdout) {
  SimWorld world;
  world.serial.addBoard("ttyS0");
  world.serial.failListing();

  const Ran run = RunCommand(world.env, "ports", {});

  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "The serial ports cannot be listed.\n");
}

// firmware-all says what it saw: the image taken and the burn command sent, not a burn, and then
// what each board's restart showed. A board's line keeps the checksum note of its image; each
// board's exchange is traced into its own file.
TEST(FirmwareAllCommand, SaysWhatWasSeenAndKeepsTheChecksumNote) {
  SimWorld world;
  sim::BoardModel& alpha = world.serial.addBoard("ttyS0");
  sim::BoardConfig gone;
  gone.hangUpAfterImageBytes = 300;  // unplugged in the middle of the image
  world.serial.addBoard("ttyS1", gone);
  sim::BoardModel& gamma = world.serial.addBoard("ttyS2");
  test::ScratchFolder folder;
  const std::string image = folder.file("damaged.eeprom");
  test::WriteBytes(image, test::MakeImage(600, 0x42));
  const std::string traces = folder.file("traces");

  const Ran run = RunCommand(world.env, "firmware-all", {image, "--yes", "--trace-dir", traces});

  EXPECT_EQ(run.code, 1) << run.err;
  const std::string taken =
      std::string(kFirmwareCaption) + ": " + kFirmwareDownloadedText + " " + kChecksumNoteText;
  EXPECT_NE(run.out.find("ttyS0 1Q: " + taken + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ttyS1 1Q: " + std::string(kFirmwareCaption) + ": " +
                         kImageSendFailedText + "\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("ttyS2 1Q: " + taken + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n2 of 3 boards took the image and were sent the burn command\n"),
            std::string::npos)
      << run.out;
  // The loaders refused the damaged image: both boards came back with their old version, and
  // the board gone mid-image was not checked.
  const std::string kept =
      "Firmware Check: still runs version 1.04 after restarting: it did not "
      "take the new firmware";
  EXPECT_NE(run.out.find("ttyS0: " + kept), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ttyS2: " + kept), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("ttyS1: Firmware Check"), std::string::npos) << run.out;
  EXPECT_EQ(LastLine(run.out),
            "Firmware Check: 0 of 3 boards now run a new version (2 boards still run their old "
            "version 1.04; 1 board was not checked to the end)");
  // The question once, before any port was touched, answered by --yes.
  EXPECT_NE(run.err.find("0x42"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("0x42"), run.err.rfind("0x42")) << run.err;
  EXPECT_EQ(alpha.state().image.size(), 600u);
  EXPECT_EQ(gamma.state().image.size(), 600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(traces), {}), 3);
}

// retrieve-all and firmware-all's traces name a board's files by its adapter's serial number where
// it has one, then the port and the type; a port without one keeps "<type>_<port>_<stamp>".
TEST(EveryBoardFileNames, AdapterSerialNumberLeadsWherePortsHaveOne) {
  SimWorld world;
  world.serial.addBoard("/dev/ttyS0");
  world.serial.addBoard("/dev/ttyUSB3");
  world.serial.addBoard("/dev/ttyUSB4");
  world.serial.addBoard("/dev/ttyUSB5");
  PortIdentity ftdi;
  ftdi.usb.emplace();
  ftdi.usb->vendorId = 0x0403;
  ftdi.usb->productId = 0x6001;
  ftdi.usb->serialNumber = "A50285BI";
  ftdi.usb->interfaceNumber = 0;
  world.serial.setIdentity("/dev/ttyUSB3", ftdi);
  PortIdentity dual = ftdi;  // the two ports of one dual adapter
  dual.usb->productId = 0x6010;
  dual.usb->serialNumber = "FT4ABC";
  world.serial.setIdentity("/dev/ttyUSB4", dual);
  dual.usb->interfaceNumber = 1;
  world.serial.setIdentity("/dev/ttyUSB5", dual);
  test::ScratchFolder folder;
  test::WriteBytes(folder.file("new.eeprom"), test::MakeImage(600));

  const Ran retrieve = RunCommand(world.env, "retrieve-all", {folder.file("records")});
  const Ran update = RunCommand(world.env, "firmware-all",
                                {folder.file("new.eeprom"), "--trace-dir", folder.file("traces")});

  EXPECT_EQ(retrieve.code, 0) << retrieve.err;
  EXPECT_EQ(update.code, 0) << update.err;
  for (const auto& [subfolder, extension] :
       {std::pair{"records", "\\.csv"}, std::pair{"traces", "\\.trace"}}) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file(subfolder)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> patterns = {
        std::string("1Q_ttyS0_[0-9]{8}-[0-9]{6}") + extension,
        std::string("A50285BI_ttyUSB3_1Q_[0-9]{8}-[0-9]{6}") + extension,
        std::string("FT4ABC-if00_ttyUSB4_1Q_[0-9]{8}-[0-9]{6}") + extension,
        std::string("FT4ABC-if01_ttyUSB5_1Q_[0-9]{8}-[0-9]{6}") + extension};
    ASSERT_EQ(names.size(), patterns.size()) << subfolder;
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_TRUE(std::regex_match(names[i], std::regex(patterns[i]))) << names[i];
  }
}

// status decides its exit code from the answer: a board whose own fields print like the line of a
// board that did not answer is there all the same.
struct StatusCase {
  const char* name;
  sim::BoardConfig board;
  int code;
  std::string err;
};
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusCommandTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusCommandTest, ExitCodeFollowsTheAnswerNotTheLine) {
  const StatusCase& c = GetParam();
  SimWorld world;
  world.serial.addBoard("ttyS0", c.board);

  const Ran run = RunCommand(world.env, "status", {"ttyS0"});

  EXPECT_EQ(run.out, "????:  ver 0.0   0/0 records\n");
  EXPECT_EQ(run.code, c.code);
  EXPECT_EQ(run.err, c.err);
}

sim::BoardConfig FieldsLikeTheFallback() {
  sim::BoardConfig board;
  board.framedStatus = true;  // a framed reply takes any type name
  board.typeName = "????";
  board.versionCode = 0;
  board.recordCapacity = 0;
  return board;
}
sim::BoardConfig SilentToStatus() {
  sim::BoardConfig board;
  board.silentTo.emplace("b#");
  return board;
}
sim::BoardConfig ReplyingToStatus(const std::string& reply) {
  sim::BoardConfig board;
  board.rawReplies["b#"] = reply;
  return board;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StatusCommandTest,
    ::testing::Values(StatusCase{"FieldsThatPrintLikeTheFallback", FieldsLikeTheFallback(), 0, ""},
                      StatusCase{"NoAnswer", SilentToStatus(), 1,
                                 "ttyS0: no board answered the status query\n"},
                      StatusCase{"NotUnderstood", ReplyingToStatus("e%\x1b[2J\r\n"), 1,
                                 "ttyS0: the status reply was not understood: \"e%\\x1b[2J"
                                 "\\r\\n\"\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// An unknown option is a usage error wherever it stands, before any port or file is touched; a
// file whose name begins with a dash is given after "--".
struct OptionCase {
  const char* name;
  const char* command;
  CommandArgs args;
  int code;
  std::string err;  // what stderr holds
};
void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandOptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CommandOptionTest, UnknownOptionsAreUsageErrors) {
  const OptionCase& c = GetParam();
  SimWorld world;
  world.serial.addBoard("ttyS0");

  const Ran run = RunCommand(world.env, c.command, c.args);

  EXPECT_EQ(run.code, c.code);
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  EXPECT_EQ(world.serial.openCount("ttyS0"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandOptionTest,
    ::testing::Values(
        OptionCase{"FirmwareAllAlone", "firmware-all", {"--bogus"}, 2, ""},
        OptionCase{"FirmwareAllAfterTheImage", "firmware-all", {"new.eeprom", "--bogus"}, 2, ""},
        OptionCase{"FirmwareAfterThePort", "firmware", {"ttyS0", "--bogus"}, 2, ""},
        OptionCase{"FirmwareShortOption", "firmware", {"ttyS0", "-y", "new.eeprom"}, 2, ""},
        OptionCase{"TraceWithoutItsFile", "firmware", {"ttyS0", "new.eeprom", "--trace"}, 2, ""},
        OptionCase{"StatusTakesNone", "status", {"--bogus"}, 2, ""},
        OptionCase{"RetrieveTakesNone", "retrieve", {"ttyS0", "-records.csv"}, 2, ""},
        OptionCase{
            "ADashedNameAfterTheEnd", "firmware-all", {"--", "--bogus"}, 1, "Can't open --bogus"},
        OptionCase{"ALoneDashIsAName", "firmware-all", {"-"}, 1, "Can't open -"},
        OptionCase{"OnlyWithoutItsPattern", "retrieve-all", {"records", "--only"}, 2, ""},
        OptionCase{"OnlyWithAnEmptyPattern", "shortcuts-all", {"--only", "", "t.bcf"}, 2, ""},
        OptionCase{"PortsLongTakesNoValue", "ports", {"--long", "x"}, 2, ""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace doraviz::cli
