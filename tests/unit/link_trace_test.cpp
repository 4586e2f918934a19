// The link trace: hex dumps and the entries that traced sends and receives add to the link log.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/link/serial_link.h"
#include "core/protocol/link_trace.h"
#include "support/sim_fixture.h"

namespace doraviz {
namespace {

using test::SimWorld;

// The iterator range takes the whole string, so a NUL inside it is copied like any other byte.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Bytes 0x80 upwards, so the dump shows lowercase letters and the text high characters.
std::vector<uint8_t> HighBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  // The remainder keeps the values within 0x80 to 0xFF: index 127 gives 0xFF and index 128 starts
  // again at 0x80, so 257 bytes need no other range.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(0x80 + i % 128);
  return bytes;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Cuts the text at each CR LF and drops the breaks. Two breaks in a row give an empty line, which
// is how a dump that ends right after a full line shows up.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  // After the loop `at` stands just behind the last break, so it equals the size only when the
  // text ends with one. An empty text passes too and gives no lines.
  EXPECT_EQ(at, text.size()) << "text after the last line break";
  return lines;
}

// The entries of `bytesPerLine` must add up to `count`, since the test walks the data by them.
struct DumpCase {
  const char* name;
  size_t count;
  std::vector<size_t> bytesPerLine;  // the last entry is the line the final break closes
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failure messages then show the case's name.
void PrintTo(const DumpCase& c, std::ostream* os) {
  *os << c.name;
}

class HexDumpTest : public ::testing::TestWithParam<DumpCase> {};

TEST_P(HexDumpTest, BreaksLinesAfterEveryNonZeroMultipleOfSixteen) {
  const DumpCase& c = GetParam();
  const std::vector<uint8_t> data = HighBytes(c.count);
  std::string text = "before|";
  AppendHexDump(text, data.data(), static_cast<uint32_t>(data.size()));
  // A fatal check, because the `substr(7)` below cuts off exactly this prefix of seven characters
  // and would throw on a shorter text.
  ASSERT_EQ(text.rfind("before|", 0), 0u) << "appends, keeping what was there";

  const std::vector<std::string> lines = SplitLines(text.substr(7));
  // Fatal as well: the loop indexes `bytesPerLine` by the line number of the actual text.
  ASSERT_EQ(lines.size(), c.bytesPerLine.size());
  // Runs on across the lines, so a byte lost or repeated at a break shows as a mismatch in the
  // next line.
  size_t index = 0;
  for (size_t line = 0; line < lines.size(); ++line) {
    std::string expected;
    for (size_t k = 0; k < c.bytesPerLine[line]; ++k, ++index) {
      // Room for two digits, the blank and the closing NUL; a `uint8_t` never needs a third digit.
      char group[4];
      std::snprintf(group, sizeof group, "%02x ", data[index]);
      expected += group;
    }
    EXPECT_EQ(lines[line], expected) << "line " << line;
  }
  EXPECT_EQ(index, c.count);
}

std::vector<size_t> Lines(std::initializer_list<std::pair<size_t, size_t>> runs) {
  std::vector<size_t> lines;
  // `insert` takes the repeat count before the value. Both are `size_t`, so swapping them would
  // still compile: {16, 14} means fourteen lines of 16 bytes.
  for (auto [length, repeat] : runs) lines.insert(lines.end(), repeat, length);
  return lines;
}

// For 256 bytes, 17 + 14 * 16 = 241 leaves 15 for the last line. For 257, 17 + 15 * 16 uses up all
// of them; the last index, 256, is a multiple of sixteen, so its break is followed by the closing
// one and an empty line.
INSTANTIATE_TEST_SUITE_P(
    Counts, HexDumpTest,
    ::testing::Values(DumpCase{"Zero", 0, {0}}, DumpCase{"Sixteen", 16, {16}},
                      DumpCase{"Seventeen", 17, {17, 0}}, DumpCase{"Eighteen", 18, {17, 1}},
                      DumpCase{"TwoFiftySix", 256, Lines({{17, 1}, {16, 14}, {15, 1}})},
                      DumpCase{"TwoFiftySeven", 257, Lines({{17, 1}, {16, 15}, {0, 1}})}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(HexDump, LowercaseDigitsAndABlankAfterEachByte) {
  const std::vector<uint8_t> data = {0x00, 0x0a, 0xa5, 0xff, 0x5a};
  std::string text;
  AppendHexDump(text, data.data(), 5);
  EXPECT_EQ(text, "00 0a a5 ff 5a \r\n");
}

// One traced operation on a board's port and the entry it adds.
struct EntryCase {
  const char* name;
  bool send;
  bool hex;
  std::string bytes;  // sent, or what the board answers before the receive
  uint32_t count;     // bytes handed to the send, or asked for by the receive
  bool unplugged;     // the board is gone before the operation
  bool expectOk;
  // What the operation reports through its count argument: 0 when it fails, and for a receive
  // possibly less than was asked for.
  uint32_t expectCount;
  std::string expectEntry;  // UTF-8
};
void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << c.name;
}

class TraceEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TraceEntryTest, AddsOneEntry) {
  const EntryCase& c = GetParam();
  SimWorld world;
  sim::BoardConfig config;
  config.rawReplies["b#"] = c.bytes;
  world.serial.addBoard("ttyS0", config);
  std::string name = "ttyS0";
  PortHandle port = OpenBoardPort(world.env, name);
  ASSERT_TRUE(port);
  uint32_t count = 0;
  if (!c.send) {
    // Makes the board answer, so the reply is there for the traced receive. It goes straight to
    // the port and leaves no entry in the log.
    ASSERT_TRUE(port->write(std::string("b#"), count));
  }
  // Has to follow the write above, which must still succeed; only the traced operation is meant to
  // meet the missing board.
  if (c.unplugged) world.serial.line(name)->hangUpNow();

  LinkLogText log;
  log.append("earlier entry\r\n");
  // Starting the trace 1250 ms in the past gives the "(1250 ms)" that each expected entry begins
  // with.
  const LinkTrace trace(world.clock, log, world.clock.tickCount() - 1250);

  constexpr uint8_t kUntouched = 0xEE;
  // One byte more than asked for, as a text receive that fills its count puts the NUL behind it:
  // with a count of 4 that is `buffer[4]`.
  std::vector<uint8_t> buffer(c.count + 1, kUntouched);
  bool ok;
  if (c.send) {
    std::vector<uint8_t> data = Bytes(c.bytes);
    // Gives the send exactly `count` bytes to read, whatever the length of the case's text.
    data.resize(c.count);
    ok = SendTraced(trace, *port, data.data(), c.count, count, c.hex);
  } else {
    ok = ReceiveTraced(trace, *port, buffer.data(), c.count, count, c.hex);
  }
  EXPECT_EQ(ok, c.expectOk);
  EXPECT_EQ(count, c.expectCount);
  EXPECT_EQ(log.text(), "earlier entry\r\n" + c.expectEntry);
  if (!c.send) {
    // Only a text-mode receive that succeeded ends the bytes with a NUL, also at buffer[count].
    const bool terminated = ok && !c.hex;
    EXPECT_EQ(buffer[count], terminated ? 0 : kUntouched);
  }
}

const std::string kTrigger = "\xC4\xCF\xD2\xC1";  // "DORA" with bit 7 set

// Texts with a NUL inside are built with an explicit length, or the string would end at "ab".
// Their entries do end there, while the count still says 5. Seventeen bytes in hex end in two
// breaks, the one after index 16 and the closing one.
INSTANTIATE_TEST_SUITE_P(
    Entries, TraceEntryTest,
    ::testing::Values(
        // Receives that succeed: the count, then the bytes.
        EntryCase{"ReceiveText", false, false, "#ok", 32, false, true, 3,
                  "(1250 ms)<<(3 bytes): #ok\r\n"},
        EntryCase{"ReceiveHex", false, true, "OK\x2c\x01\r\n", 6, false, true, 6,
                  "(1250 ms)<<(6 bytes): 4f 4b 2c 01 0d 0a \r\n"},
        EntryCase{"ReceiveNothingText", false, false, "", 3, false, true, 0,
                  "(1250 ms)<<(0 bytes): \r\n"},
        EntryCase{"ReceiveNothingHex", false, true, "", 6, false, true, 0,
                  "(1250 ms)<<(0 bytes): \r\n"},
        EntryCase{"ReceiveTextStopsAtNul", false, false, std::string("ab\0cd", 5), 32, false, true,
                  5, "(1250 ms)<<(5 bytes): ab\r\n"},
        EntryCase{"ReceiveTextFullCount", false, false, "#12345678", 4, false, true, 4,
                  "(1250 ms)<<(4 bytes): #123\r\n"},
        // What the board sent stands as it came, control characters too: the trace holds its
        // bytes (a window shows them written out).
        EntryCase{"ReceiveTextKeepsLineBreaksAndEscapes", false, false, "OK\r\n(9 ms)>>x\x1b[2J",
                  32, false, true, 17, "(1250 ms)<<(17 bytes): OK\r\n(9 ms)>>x\x1b[2J\r\n"},
        EntryCase{"ReceiveHighBytesAsLatin1", false, false, "\x80\xE9\xFF", 32, false, true, 3,
                  "(1250 ms)<<(3 bytes): \u0080\u00e9\u00ff\r\n"},
        EntryCase{"ReceiveHexSeventeen", false, true, std::string(17, '\xAB'), 17, false, true, 17,
                  "(1250 ms)<<(17 bytes): " + Repeat("ab ", 17) + "\r\n\r\n"},
        // Receives that fail: the note, no count.
        EntryCase{"ReceiveFailedText", false, false, "", 32, true, false, 0,
                  "(1250 ms)<<(previous receive failed)\r\n"},
        EntryCase{"ReceiveFailedHex", false, true, "", 6, true, false, 0,
                  "(1250 ms)<<(previous receive failed)\r\n"},
        // Sends: the bytes whatever the outcome, then the note when the write failed.
        EntryCase{"SendText", true, false, "%h,1,115200#", 12, false, true, 12,
                  "(1250 ms)>>%h,1,115200#\r\n"},
        EntryCase{"SendHex", true, true, "\x23\xA5\x5A", 3, false, true, 3,
                  "(1250 ms)>>23 a5 5a \r\n"},
        EntryCase{"SendTextStopsAtNul", true, false, std::string("ab\0cd", 5), 5, false, true, 5,
                  "(1250 ms)>>ab\r\n"},
        EntryCase{"SendTextHighBytes", true, false, kTrigger, 4, false, true, 4,
                  "(1250 ms)>>\u00c4\u00cf\u00d2\u00c1\r\n"},
        EntryCase{"SendFailedText", true, false, "abc", 3, true, false, 0,
                  "(1250 ms)>>abc\r\n(previous send failed)\r\n"},
        EntryCase{"SendFailedHex", true, true, "\x23\xAA\x55", 3, true, false, 0,
                  "(1250 ms)>>23 aa 55 \r\n(previous send failed)\r\n"},
        EntryCase{"SendHexTwenty", true, true, std::string(20, '\x01'), 20, false, true, 20,
                  "(1250 ms)>>" + Repeat("01 ", 17) + "\r\n" + Repeat("01 ", 3) + "\r\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// An offset of `uint32_t(-10)` puts the start ten ticks ahead of the clock; the difference wraps
// to 4294967286, which reads as -10 when signed. 0x80000000 is the lowest signed value.
TEST(TraceEntry, TimeStampCountsInUnsignedThirtyTwoBitsPrintedSigned) {
  struct Stamp {
    uint32_t startOffset;  // the trace starts at tick - offset, in 32-bit arithmetic
    const char* text;
  };
  for (const Stamp& stamp :
       {Stamp{0, "(0 ms)"}, Stamp{1250, "(1250 ms)"}, Stamp{uint32_t(-10), "(-10 ms)"},
        Stamp{0x80000000u, "(-2147483648 ms)"}}) {
    SimWorld world;
    world.serial.addBoard("ttyS0");
    std::string name = "ttyS0";
    PortHandle port = OpenBoardPort(world.env, name);
    ASSERT_TRUE(port);
    LinkLogText log;
    const uint8_t g = 'g';
    uint32_t written = 0;
    // The temporary trace lives until the call returns, which is as long as it is needed.
    SendTraced(LinkTrace(world.clock, log, world.clock.tickCount() - stamp.startOffset), *port, &g,
               1, written, false);
    EXPECT_EQ(log.text(), std::string(stamp.text) + ">>g\r\n");
  }
}

TEST(TraceEntry, TracesAtTheSameTimeEachStampFromTheirOwnStart) {
  SimWorld world;
  world.serial.addBoard("ttyS0");
  world.serial.addBoard("ttyS1");
  std::string firstName = "ttyS0", secondName = "ttyS1";
  PortHandle firstPort = OpenBoardPort(world.env, firstName);
  PortHandle secondPort = OpenBoardPort(world.env, secondName);
  ASSERT_TRUE(firstPort && secondPort);
  LinkLogText firstLog, secondLog;
  const uint8_t g = 'g';
  uint32_t count = 0;

  // Without a start argument the trace counts from the clock's present tick, as the second one's
  // first stamp of 0 shows.
  const LinkTrace first(world.clock, firstLog);
  world.clock.sleepMs(300);
  const LinkTrace second(world.clock, secondLog);  // made while the first runs
  SendTraced(second, *secondPort, &g, 1, count, false);
  world.clock.sleepMs(200);
  SendTraced(first, *firstPort, &g, 1, count, false);
  // The clock stands 500 ms after the first trace's start and 200 ms after the second's, so the
  // same moment gives two different stamps.
  SendTraced(second, *secondPort, &g, 1, count, false);
  world.clock.sleepMs(1000);
  SendTraced(first, *firstPort, &g, 1, count, false);
  // Three bytes asked for and one for the NUL that a successful text receive adds.
  std::array<uint8_t, 4> buffer;
  ReceiveTraced(second, *secondPort, buffer.data(), 3, count, false);

  EXPECT_EQ(firstLog.text(), "(500 ms)>>g\r\n(1500 ms)>>g\r\n");
  EXPECT_EQ(secondLog.text(), "(0 ms)>>g\r\n(200 ms)>>g\r\n(1200 ms)<<(0 bytes): \r\n");
}

}  // namespace
}  // namespace doraviz
