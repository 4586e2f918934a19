// The species download against the in-memory board: the bytes the board receives, the table it
// keeps, the one message of each outcome, and the port closed before that message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/species/species_download.h"
#include "failing_write_port.h"
#include "support/recording_reporter.h"
#include "support/sim_fixture.h"

namespace doraviz {
namespace {

using test::RecordingReporter;
using test::SimWorld;
using Entries = std::vector<std::pair<std::string, std::string>>;  // code, name

// Positions count up from 0 in the order given, since size() is read before the entry is added.
// The messages call the entry at position 0 "Entry A", the next "Entry B".
std::vector<ShortcutEntry> Table(const Entries& entries) {
  std::vector<ShortcutEntry> table;
  for (const auto& [code, name] : entries)
    table.push_back({static_cast<int32_t>(table.size()), 0, code, name});
  return table;
}

// The 26 entries SPA to SPZ. Each name, as "Species A", has nine characters, under the limit of
// twenty, so the whole table goes out unshortened.
Entries FullTable() {
  Entries entries;
  for (char label = 'A'; label <= 'Z'; ++label)
    entries.emplace_back(std::string("SP") + label, std::string("Species ") + label);
  return entries;
}

// A board with the default content and one thing changed.
template <typename Change>
sim::BoardConfig Board(Change change) {
  // The change gets the default configuration by reference, so a case names just the setting it is
  // about and the rest stays at the defaults.
  sim::BoardConfig config;
  change(config);
  return config;
}

// Copies by range and not as a C string, so NUL and high bytes survive and the comparison covers
// every byte received.
std::string Bytes(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// One download and all that can be seen of it. An empty received with messageAtMs 0 stands for a
// table refused before the port was opened; a messageAtMs left empty means the time is not
// checked.
struct DownloadCase {
  const char* name;
  Entries entries;
  sim::BoardConfig board;
  std::string received;               // every byte the board took in, in order
  std::vector<std::string> kept;      // the table the board holds afterwards
  std::string message;                // the one message, caption "Species Download"
  std::optional<double> messageAtMs;  // virtual time from the start to the message
};
void PrintTo(const DownloadCase& c, std::ostream* os) {
  *os << c.name;
}

class SpeciesDownloadTest : public ::testing::TestWithParam<DownloadCase> {};

// Runs one download on virtual time and compares both ends: what the board took in and kept, and
// what the operator was told. The port's state and the time are sampled inside the message
// callback, because after the return it could no longer be told whether the port was closed before
// or after the message.
TEST_P(SpeciesDownloadTest, SendsTheTableLockStep) {
  const DownloadCase& c = GetParam();
  SimWorld world;
  sim::BoardModel& board = world.serial.addBoard("ttyS0", c.board);
  RecordingReporter recorder;
  // Both start at values that fail the checks below, so a callback that never runs cannot pass for
  // a closed port or a message in time.
  bool portOpenAtMessage = true;
  double messageAtMs = -1;
  const auto start = world.clock.now();
  recorder.onMessage = [&] {
    portOpenAtMessage = world.serial.isOpen("ttyS0");
    messageAtMs = world.elapsedMs(start);
  };

  // A table of its own, because the download shortens long names in place and the case's entries
  // are shared and const.
  std::vector<ShortcutEntry> table = Table(c.entries);
  std::string port = "ttyS0";
  const bool complete = DownloadSpeciesTable(world.env, port, table, recorder);

  EXPECT_EQ(Bytes(board.state().received), c.received);
  EXPECT_EQ(board.state().speciesLines, c.kept);
  // The text decides the rest: this one message goes with MessageKind::Success and a true return,
  // every other with Failure and false.
  const bool expectComplete = c.message == "Download complete";
  // ElementsAre with a single element also fails on a second message, so a failure cannot be
  // followed by another report.
  EXPECT_THAT(recorder.messages(),
              ::testing::ElementsAre(RecordingReporter::Message{
                  "Species Download", c.message,
                  expectComplete ? MessageKind::Success : MessageKind::Failure}));
  EXPECT_EQ(complete, expectComplete);
  EXPECT_FALSE(portOpenAtMessage);
  if (c.messageAtMs) {
    // The tolerance is far below the 0.087 ms of one byte, so a single byte or handshake too many
    // shows up here.
    EXPECT_NEAR(messageAtMs, *c.messageAtMs, 0.01);
  }
}

// Ten bits on the line per byte at 115200 bits a second. The expected times are built from this,
// from the 200 ms of quiet that end a handshake and from the 10,600 ms limit of a silent wait.
constexpr double kByteMs = 10.0 * 1000 / 115200;
// The command f, the version 1, the count and then one line per entry. "SPA,Species A" and its LF
// are 14 bytes, so the table makes 3 + 3 + 26 x 14 = 370 bytes. They go out in 29 steps, each
// answered by one byte: f, version, count and 26 entries. That gives 370 + 29 = 399 byte times and
// 29 x 200 ms, about 5,834.6 ms in all.
std::string FullTableBytes() {
  std::string bytes = "f1\n26\n";
  for (const auto& [code, name] : FullTable()) bytes += code + "," + name + "\n";
  return bytes;
}
// The same entries as the board keeps them: code, comma and name, without the LF that ended each
// line on the way.
std::vector<std::string> FullTableLines() {
  std::vector<std::string> lines;
  for (const auto& [code, name] : FullTable()) lines.push_back(code + "," + name);
  return lines;
}

// The limits are met from both sides: a code of 232 and a name of 20 bytes make the 252 allowed, a
// code of 233 makes 253 and is refused. A handshake limit of 3 answers f, version and count, so
// the first entry is kept, though unanswered, and the second never goes out. After the version,
// silence costs 2 byte times + 200 ms for f, then 10,600 ms counted from the write of the version.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeciesDownloadTest,
    ::testing::Values(
        DownloadCase{"NoEntries", {}, {}, "f1\n0\n", {}, "Download complete", {}},
        DownloadCase{"FullTable",
                     FullTable(),
                     {},
                     FullTableBytes(),
                     FullTableLines(),
                     "Download complete",
                     // 29 handshakes, each ending 200 ms after its byte.
                     29 * 200 + 2 * kByteMs * 29 +
                         kByteMs* static_cast<double>(FullTableBytes().size() - 29)},
        DownloadCase{"LongNameShortened",
                     {{"AB", "ABCDEFGHIJKLMNOPQRSTUVWXYZ123"}},
                     {},
                     "f1\n1\nAB,ABCDEFGHIJKLMNOPQRST\n",
                     {"AB,ABCDEFGHIJKLMNOPQRST"},
                     "Download complete",
                     {}},
        DownloadCase{"NameShortenedByCharacters",
                     {{"\u00c4", std::string(50, 'x').replace(0, 48, 24, 'y') + "\u00e9\u00e9"}},
                     {},
                     "f1\n1\n\xC4," + std::string(20, 'y') + "\n",
                     {"\xC4," + std::string(20, 'y')},
                     "Download complete",
                     {}},
        DownloadCase{"HighCharactersAsSingleBytes",
                     {{"\u00e9", "\u00c5land \u00ff"}},
                     {},
                     "f1\n1\n\xE9,\xC5land \xFF\n",
                     {"\xE9,\xC5land \xFF"},
                     "Download complete",
                     {}},
        DownloadCase{"EmptyEntry", {{"", ""}}, {}, "f1\n1\n,\n", {","}, "Download complete", {}},
        DownloadCase{"LongestCodeFits",
                     {{std::string(232, 'c'), std::string(20, 'n')}},
                     {},
                     "f1\n1\n" + std::string(232, 'c') + "," + std::string(20, 'n') + "\n",
                     {std::string(232, 'c') + "," + std::string(20, 'n')},
                     "Download complete",
                     {}},
        DownloadCase{"ZeroByteHandshake",
                     {{"AB", "Salmon"}},
                     Board([](auto& b) { b.speciesHandshake = std::string(1, '\0'); }),
                     "f1\n1\nAB,Salmon\n",
                     {"AB,Salmon"},
                     "Download complete",
                     {}},
        // Silence: every wait is AwaitReply's, 40 x 255 + 400 = 10,600 ms.
        DownloadCase{"SilentToTheCommand",
                     {{"AB", "Salmon"}},
                     Board([](auto& b) { b.silentTo = {"f"}; }),
                     "f",
                     {},
                     "Timeout waiting for handshake",
                     10600},
        DownloadCase{"SilentAfterTheVersion",
                     {{"AB", "Salmon"}},
                     Board([](auto& b) { b.speciesHandshakeLimit = 1; }),
                     "f1\n",
                     {},
                     "Timeout waiting for handshake",
                     2 * kByteMs + 200 + 10600},
        DownloadCase{"SilentAfterTheFirstEntry",
                     {{"AB", "Salmon"}, {"CD", "Trout"}},
                     Board([](auto& b) { b.speciesHandshakeLimit = 3; }),
                     "f1\n2\nAB,Salmon\n",
                     {"AB,Salmon"},
                     "Timeout waiting for handshake",
                     {}},
        // Refused before the port is opened: nothing goes out.
        DownloadCase{"Windows1252Characters",
                     {{"\u0152", "\u20acuro \u0153il \u0160\u0178\u2122"}},
                     {},
                     "f1\n1\n\x8C,\x80uro \x9Cil \x8A\x9F\x99\n",
                     {"\x8C,\x80uro \x9Cil \x8A\x9F\x99"},
                     "Download complete",
                     {}},
        // The five bytes Windows-1252 leaves unassigned go out as the controls of their code.
        DownloadCase{"UnassignedBytesAsTheirControls",
                     {{"XX", "\u0081\u008d\u008f\u0090\u009d"}},
                     {},
                     "f1\n1\nXX,\x81\x8D\x8F\x90\x9D\n",
                     {"XX,\x81\x8D\x8F\x90\x9D"},
                     "Download complete",
                     {}},
        // Refused before the port is opened: nothing goes out.
        DownloadCase{"CodeOutsideWindows1252",
                     {{"AB", "Salmon"}, {"\u03a9", "Omega"}},
                     {},
                     "",
                     {},
                     "Entry B (code \"\u03a9\") holds \"\u03a9\" (U+03A9), which the board cannot "
                     "store: it takes the characters of Windows-1252 only. Nothing was sent to the "
                     "board.",
                     0},
        DownloadCase{"NameOutsideWindows1252",
                     {{"AB", "Salmon"}, {"CD", "Trout"}, {"LB", "\u0141ab\u0119d\u017a"}},
                     {},
                     "",
                     {},
                     "Entry C (code \"LB\") holds \"\u0141\" (U+0141), which the board cannot "
                     "store: it takes the characters of Windows-1252 only. Nothing was sent to the "
                     "board.",
                     0},
        // Latin-1 has a control at 0x80 to 0x9F where Windows-1252 has letters and signs.
        DownloadCase{"C1ControlOutsideWindows1252",
                     {{"AB", "x\u0080"}},
                     {},
                     "",
                     {},
                     "Entry A (code \"AB\") holds U+0080, which the board cannot store: it takes "
                     "the characters of Windows-1252 only. Nothing was sent to the board.",
                     0},
        DownloadCase{"NotUtf8",
                     {{"AB", "x\xFF"}},
                     {},
                     "",
                     {},
                     "Entry A (code \"AB\") holds the byte 0xFF, which the board cannot store: it "
                     "takes the characters of Windows-1252 only. Nothing was sent to the board.",
                     0},
        DownloadCase{"CodeHoldsLf",
                     {{"AB", "Salmon"}, {"C\nD", "Trout"}},
                     {},
                     "",
                     {},
                     "Entry B (code \"C\nD\") holds a line end (CR or LF), which the board cannot "
                     "store in an entry. Nothing was sent to the board.",
                     0},
        DownloadCase{"NameHoldsCr",
                     {{"AB", "Salmon\r"}},
                     {},
                     "",
                     {},
                     "Entry A (code \"AB\") holds a line end (CR or LF), which the board cannot "
                     "store in an entry. Nothing was sent to the board.",
                     0},
        DownloadCase{"LineTooLong",
                     {{std::string(233, 'c'), std::string(20, 'n')}},
                     {},
                     "",
                     {},
                     "Entry A (code \"" + std::string(24, 'c') +
                         "...\") is too long for the board: code and name may hold 252 bytes "
                         "together. Nothing was sent to the board.",
                     0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The name is cut to twenty characters before its characters are checked. Here the omega is the
// 21st, so it is gone by then and the download succeeds; checking first would refuse a table whose
// sent part is fine.
TEST(SpeciesDownload, CharacterOutsideWindows1252BeyondTwentyIsNotSent) {
  SimWorld world;
  sim::BoardModel& board = world.serial.addBoard("ttyS0");
  RecordingReporter recorder;
  std::vector<ShortcutEntry> table = Table({{"AB", std::string(20, 'n') + "\u03a9"}});
  std::string port = "ttyS0";
  EXPECT_TRUE(DownloadSpeciesTable(world.env, port, table, recorder));
  EXPECT_EQ(board.state().speciesLines, std::vector<std::string>{"AB," + std::string(20, 'n')});
}

// The cut is made in the caller's table, not in a copy for sending, so the table afterwards shows
// what the board holds and a second download finds nothing left to shorten.
TEST(SpeciesDownload, ShortensTheTableSoASecondDownloadSendsTheSame) {
  SimWorld world;
  sim::BoardModel& board = world.serial.addBoard("ttyS0");
  RecordingReporter recorder;
  std::vector<ShortcutEntry> table = Table({{"AB", "ABCDEFGHIJKLMNOPQRSTUVWXYZ123"}});
  std::string port = "ttyS0";
  ASSERT_TRUE(DownloadSpeciesTable(world.env, port, table, recorder));
  EXPECT_EQ(table[0].name, "ABCDEFGHIJKLMNOPQRST");
  ASSERT_TRUE(DownloadSpeciesTable(world.env, port, table, recorder));
  // One line, not two: the second download replaces the board's table and does not add to it.
  EXPECT_EQ(board.state().speciesLines, std::vector<std::string>{"AB,ABCDEFGHIJKLMNOPQRST"});
  EXPECT_TRUE(board.state().speciesComplete);
}

// The download passes the caller's port string on to be rewritten, and callers may use it again.
// The second run therefore starts from the device path and has to leave it as it is.
TEST(SpeciesDownload, WindowsPortNameKeepsItsDevicePathForm) {
  SimWorld world(/*windowsNames=*/true);
  sim::BoardModel& board = world.serial.addBoard("COM10");
  RecordingReporter recorder;
  std::vector<ShortcutEntry> table = Table({{"AB", "Salmon"}});
  std::string port = "COM10";
  ASSERT_TRUE(DownloadSpeciesTable(world.env, port, table, recorder));
  EXPECT_EQ(port, "\\\\.\\COM10");
  ASSERT_TRUE(DownloadSpeciesTable(world.env, port, table, recorder));
  EXPECT_EQ(port, "\\\\.\\COM10");  // no second prefix
  // Counted under the plain name the board was added with: both runs reached the same port, the
  // second through the device path.
  EXPECT_EQ(world.serial.openCount("COM10"), 2);
  EXPECT_EQ(board.state().speciesLines, std::vector<std::string>{"AB,Salmon"});
}

// With no port there is nothing to send or close, but the operator still gets exactly one message,
// under the same caption as the other outcomes.
TEST(SpeciesDownload, PortThatCannotBeOpened) {
  SimWorld world;
  world.serial.addUnopenablePort("ttyS0");
  RecordingReporter recorder;
  std::vector<ShortcutEntry> table = Table({{"AB", "Salmon"}});
  std::string port = "ttyS0";
  EXPECT_FALSE(DownloadSpeciesTable(world.env, port, table, recorder));
  EXPECT_THAT(recorder.messages(),
              ::testing::ElementsAre(RecordingReporter::Message{
                  "Species Download", "Could not open COM port", MessageKind::Failure}));
}

// Ports whose n-th write (counted from 1) fails, as when the adapter is pulled between two steps.
class FailingWrites final : public SerialSystem {
 public:
  // Keeps a reference to the wrapped system, which has to outlive this object.
  FailingWrites(SerialSystem& inner, int failingWrite)
      : inner_(inner), failingWrite_(failingWrite) {}
  bool listPorts(std::vector<std::string>& names) override { return inner_.listPorts(names); }
  // Wraps each port it opens anew, so the count of writes starts again with every open.
  PortHandle open(const std::string& name, const StopRequest& stop, std::string* error) override {
    PortHandle port = inner_.open(name, stop, error);
    // A port that did not open is passed on as null, with the wrapped system's own text in error;
    // only a real port can be wrapped.
    if (!port) return nullptr;
    // Turns the number counted from 1 into the writes that come before the failing one: 1 becomes
    // 0, so the first write already fails. The wrapper takes over the real port, so closing the
    // one closes the other.
    return std::make_unique<test::FailingWritePort>(std::move(port), failingWrite_ - 1);
  }
  // Forwarded, so that port names are treated just as they would be without the wrapper.
  bool usesWindowsPortNames() const override { return inner_.usesWindowsPortNames(); }

 private:
  SerialSystem& inner_;
  int failingWrite_;
};

// Two entries make five writes: command, version, count and one for each entry. Failing them in
// turn covers every step, and both entries share one message, so the text does not tell which
// entry failed.
TEST(SpeciesDownload, EachFailedWriteHasItsMessage) {
  const std::vector<std::pair<int, std::string>> cases = {{1, "Could not send download command"},
                                                          {2, "Could not send version"},
                                                          {3, "Could not send entry count"},
                                                          {4, "Error sending entries"},
                                                          {5, "Error sending entries"}};
  for (const auto& [failingWrite, message] : cases) {
    SCOPED_TRACE(message);
    SimWorld world;
    world.serial.addBoard("ttyS0");
    FailingWrites serial(world.serial, failingWrite);
    // Put together by hand to slip the failing ports in; clock and stop request stay those of the
    // simulated world, so the waits between the writes still run on virtual time.
    Environment env{serial, world.clock, world.stop};
    RecordingReporter recorder;
    bool portOpenAtMessage = true;
    // Asks the simulated system beneath the wrapper, so it shows whether the real port was closed,
    // not just the wrapping one. The flag starts as true, so a message that never comes fails the
    // test.
    recorder.onMessage = [&] { portOpenAtMessage = world.serial.isOpen("ttyS0"); };
    std::vector<ShortcutEntry> table = Table({{"AB", "Salmon"}, {"CD", "Trout"}});
    std::string port = "ttyS0";
    EXPECT_FALSE(DownloadSpeciesTable(env, port, table, recorder));
    EXPECT_THAT(recorder.messages(), ::testing::ElementsAre(RecordingReporter::Message{
                                         "Species Download", message, MessageKind::Failure}));
    EXPECT_FALSE(portOpenAtMessage);
  }
}

}  // namespace
}  // namespace doraviz
