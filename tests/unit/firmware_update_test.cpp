// The firmware update against the in-memory board's loader on the virtual clock: the bytes the
// board takes, the progress, the messages in their order, and every way the exchange can stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/firmware/firmware_update.h"
#include "core/protocol/board_commands.h"
#include "failing_write_port.h"
#include "special_paths.h"
#include "support/firmware_image.h"
#include "support/sim_fixture.h"

namespace doraviz {
namespace {

using std::chrono::nanoseconds;
using test::SimWorld;

constexpr const char* kPort = "ttyS0";

// The bytes of test::MakeImage, as the board and the core hold them.
std::vector<uint8_t> ImageBytes(size_t size, uint8_t sum = 0) {
  const std::string image = test::MakeImage(size, sum);
  return std::vector<uint8_t>(image.begin(), image.end());
}

struct Message {
  std::string text;
  std::string caption;
  bool portOpen;  // the board's port was still held when the message was shown
  int portOpens;  // how often the port had been opened by then
  nanoseconds at;
  std::optional<MessageKind> kind;  // what a message tells; a question has none

  bool operator==(const std::pair<std::string, std::string>& expected) const {
    return text == expected.first && caption == expected.second;
  }
};

// Records what the operation asked of the operator, and the state of the port at that moment.
class RecordingReporter final : public Reporter {
 public:
  RecordingReporter(SimWorld& world) : world_(world) {}

  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    messages.push_back(Record(text, caption, kind));
  }
  bool askYesNo(const std::string& text, const std::string& caption) override {
    questions.push_back(Record(text, caption));
    return answer;
  }
  void setProgressRange(int32_t low, int32_t high) override { ranges.emplace_back(low, high); }
  void setProgressPosition(int32_t position) override { positions.push_back(position); }

  bool answer = false;
  std::vector<Message> messages;
  std::vector<Message> questions;
  std::vector<std::pair<int32_t, int32_t>> ranges;
  std::vector<int32_t> positions;

 private:
  Message Record(const std::string& text, const std::string& caption,
                 std::optional<MessageKind> kind = std::nullopt) const {
    return {text,
            caption,
            world_.serial.isOpen(kPort),
            world_.serial.openCount(kPort),
            world_.clock.now(),
            kind};
  }
  SimWorld& world_;
};

// A link log that can act on the board when a given entry arrives.
class HookedLog final : public LinkLog {
 public:
  void append(std::string_view entry) override {
    text.append(entry);
    if (hook) hook(entry);
  }
  std::string text;
  std::function<void(std::string_view)> hook;
};

// The payloads of the hex-mode sends in a link log, in order.
std::vector<std::vector<uint8_t>> HexSends(const std::string& log) {
  std::vector<std::vector<uint8_t>> sends;
  for (size_t at = log.find(" ms)>>"); at != std::string::npos; at = log.find(" ms)>>", at + 1)) {
    size_t end = log.find('(', at + 6);
    std::string body = log.substr(at + 6, (end == std::string::npos ? log.size() : end) - at - 6);
    std::vector<uint8_t> bytes;
    unsigned value;
    int used;
    const char* p = body.c_str();
    if (std::sscanf(p, "%2x %n", &value, &used) != 1 || body[2] != ' ') continue;  // text mode
    while (std::sscanf(p, " %2x%n", &value, &used) == 1) {
      bytes.push_back(static_cast<uint8_t>(value));
      p += used;
    }
    sends.push_back(bytes);
  }
  return sends;
}

class FirmwareUpdateTest : public ::testing::Test {
 protected:
  FirmwareUpdateTest() : reporter(world) {}

  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised names hold a slash
    imagePath = (std::filesystem::path(::testing::TempDir()) / (name + ".eeprom")).string();
    ownImagePath = imagePath;
  }
  // Only the file the test made goes: a test may point `imagePath` at a device.
  void TearDown() override { std::filesystem::remove(ownImagePath); }

  sim::BoardModel& AddBoard(sim::BoardConfig config = {}) {
    board = &world.serial.addBoard(kPort, std::move(config));
    return *board;
  }

  void WriteImage(const std::vector<uint8_t>& image) {
    std::ofstream file(imagePath, std::ios::binary);
    file.write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
  }

  // Runs the UI thread's steps (the image read and checked, the port opened) and, when they
  // hand over a transfer, the worker. Returns the worker's result, or nothing when the transfer
  // never started.
  std::optional<uint32_t> Run(const std::function<void()>& beforeWorker = {}) {
    std::string port = kPort;
    const std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, imagePath);
    if (!image) return std::nullopt;
    transferPort =
        OpenFirmwarePort(world.env, reporter, port, static_cast<int32_t>(image->bytes.size()));
    if (!transferPort) return std::nullopt;
    if (beforeWorker) beforeWorker();
    workerStart = world.clock.now();
    uint32_t result = FirmwareThreadProc(*image, transferPort, world.env, reporter, log);
    EXPECT_FALSE(world.serial.isOpen(kPort)) << "the worker must close the port";
    return result;
  }

  std::vector<std::pair<std::string, std::string>> Messages() const {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const Message& m : reporter.messages) texts.emplace_back(m.text, m.caption);
    return texts;
  }
  std::vector<MessageKind> Kinds() const {
    std::vector<MessageKind> kinds;
    for (const Message& m : reporter.messages) kinds.push_back(m.kind.value());
    return kinds;
  }

  SimWorld world;
  RecordingReporter reporter;
  HookedLog log;
  sim::BoardModel* board = nullptr;
  std::string imagePath;
  std::string ownImagePath;
  nanoseconds workerStart{0};
  PortHandle transferPort;  // the port the worker is handed
};

const std::pair<std::string, std::string> kDone{kFirmwareDownloadedText, kFirmwareCaption};
const std::pair<std::string, std::string> kNote{kChecksumNoteText, kFirmwareCaption};

struct SizeCase {
  const char* name;
  size_t size;
  std::vector<uint8_t> sizeBytes;
  std::vector<size_t> chunks;
  std::vector<int32_t> positions;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name;
}

class FirmwareImageSizeTest : public FirmwareUpdateTest,
                              public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FirmwareImageSizeTest, SendsTheImageInChunksAndBurnsIt) {
  const SizeCase& c = GetParam();
  AddBoard();
  const std::vector<uint8_t> image = ImageBytes(c.size);
  WriteImage(image);

  EXPECT_EQ(Run(), 0u);

  EXPECT_EQ(board->state().announcedImageSize, static_cast<int32_t>(c.size));
  EXPECT_EQ(board->state().image, image);
  EXPECT_EQ(board->state().burnCount, 1);
  EXPECT_EQ(reporter.ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, int32_t(c.size)}}));
  EXPECT_EQ(reporter.positions, c.positions);
  EXPECT_EQ(Messages(), std::vector{kDone});
  EXPECT_EQ(Kinds(), std::vector{MessageKind::Success});
  EXPECT_FALSE(reporter.messages.back().portOpen);
  EXPECT_TRUE(reporter.questions.empty());

  // Hex-mode writes: load command, size, each chunk, burn command.
  std::vector<std::vector<uint8_t>> expected = {{0x23, 0xA5, 0x5A}, c.sizeBytes};
  size_t at = 0;
  for (size_t chunk : c.chunks) {
    expected.emplace_back(image.begin() + long(at), image.begin() + long(at + chunk));
    at += chunk;
  }
  expected.push_back({0x23, 0xAA, 0x55});
  EXPECT_EQ(HexSends(log.text), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FirmwareImageSizeTest,
    ::testing::Values(SizeCase{"OneByte", 1, {0x01, 0x00}, {1}, {0, 1}},
                      SizeCase{"OneChunk", 256, {0x00, 0x01}, {256}, {0, 256}},
                      SizeCase{"ChunkAndRest", 300, {0x2C, 0x01}, {256, 44}, {0, 256, 300}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(FirmwareUpdateTest, LargestImageEndsWithAShortChunk) {
  AddBoard();
  WriteImage(ImageBytes(65535));
  EXPECT_EQ(Run(), 0u);
  ASSERT_EQ(reporter.positions.size(), 257u);
  EXPECT_EQ(reporter.positions[255], 65280);
  EXPECT_EQ(reporter.positions.back(), 65535);
  EXPECT_TRUE(board->state().burned);
  EXPECT_EQ(board->state().versionCode, 200);
}

// The whole trace of the smallest exchange, an image of one byte, time stamps from the virtual
// clock: the reply is taken 200 ms after its last byte, the pauses of 500 and 750 ms follow, the
// prompt is already waiting.
const std::string kSmallestImageTrace =
    "(0 ms)>>%h,1,115200#\r\n"
    "(0 ms)<<(5 bytes): %h:OK\r\n"
    "(701 ms)>>\u00c4\u00cf\u00d2\u00c1\u00d6\u00c9\u00da\u00ad"
    "\u00cc\u00cf\u00c1\u00c4\u00c5\u00d2\u00a1\u00a1\r\n"
    "(1451 ms)<<(1 bytes): #\r\n"
    "(1651 ms)>>23 a5 5a \r\n"
    "(1651 ms)<<(3 bytes): SZ?\r\n"
    "(1651 ms)>>01 00 \r\n"
    "(1651 ms)<<(6 bytes): 4f 4b 01 00 0d 0a \r\n"
    "(1652 ms)>>00 \r\n"
    "(1652 ms)<<(1 bytes): #\r\n"
    "(1852 ms)>>23 aa 55 \r\n";

TEST_F(FirmwareUpdateTest, TracesEveryStepOfTheExchange) {
  AddBoard();
  WriteImage({0x00});
  log.text = "kept\r\n";
  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(log.text, "kept\r\n" + kSmallestImageTrace);
}

// A second transfer, on its own port and log, runs whole while the first waits in the loader: each
// trace stamps from its own start, the first's entries counting the time the second took.
TEST_F(FirmwareUpdateTest, TransfersAtOnceEachStampFromTheirOwnStart) {
  AddBoard();
  WriteImage({0x00});
  world.serial.addBoard("ttyS1");
  const auto tick = [](nanoseconds moment) {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(moment).count());
  };
  RecordingReporter secondReporter(world);
  HookedLog secondLog;
  std::optional<uint32_t> secondResult;
  std::string loadCommandEntry;  // the first transfer's next entry, stamped from its start
  log.hook = [&](std::string_view entry) {
    if (entry != "(1451 ms)<<(1 bytes): #\r\n") return;
    // The second starts on a whole millisecond, as the first did, so its stamps match the trace of
    // a transfer alone.
    world.clock.advanceTo(std::chrono::ceil<std::chrono::milliseconds>(world.clock.now()));
    std::string portName = "ttyS1";
    const std::optional<FirmwareImage> second = ReadFirmwareImage(secondReporter, imagePath);
    ASSERT_TRUE(second);
    PortHandle secondPort = OpenFirmwarePort(world.env, secondReporter, portName, 1);
    ASSERT_TRUE(secondPort);
    secondResult = FirmwareThreadProc(*second, secondPort, world.env, secondReporter, secondLog);
    loadCommandEntry =
        "(" + std::to_string(tick(world.clock.now()) - tick(workerStart)) + " ms)>>23 a5 5a \r\n";
  };

  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(secondResult, 0u);
  EXPECT_EQ(secondLog.text, kSmallestImageTrace);
  const size_t after = kSmallestImageTrace.find("(1651 ms)>>23 a5 5a \r\n");
  EXPECT_EQ(log.text.substr(0, after), kSmallestImageTrace.substr(0, after));
  ASSERT_GT(loadCommandEntry.size(), 0u);
  EXPECT_EQ(log.text.substr(after, loadCommandEntry.size()), loadCommandEntry);
}

TEST_F(FirmwareUpdateTest, MissingSizePromptLetsTheExchangeGoOn) {
  sim::BoardConfig config;
  config.sizePrompt = "";
  AddBoard(config);
  WriteImage(ImageBytes(300));
  EXPECT_EQ(Run(), 0u);
  EXPECT_NE(log.text.find(">>23 a5 5a \r\n"), std::string::npos);
  EXPECT_NE(log.text.find("<<(0 bytes): \r\n"), std::string::npos);
  EXPECT_TRUE(board->state().burned);
  EXPECT_EQ(Messages(), std::vector{kDone});
}

TEST_F(FirmwareUpdateTest, BadChecksumConfirmedSendsAllAndAddsTheNote) {
  AddBoard();
  WriteImage(ImageBytes(300, 0x5C));
  reporter.answer = true;
  EXPECT_EQ(Run(), 0u);
  ASSERT_EQ(reporter.questions.size(), 1u);
  EXPECT_EQ(reporter.questions[0].caption, kFirmwareCaption);
  EXPECT_NE(reporter.questions[0].text.find("0x5c"), std::string::npos);
  EXPECT_EQ(world.serial.openCount(kPort), 1);
  EXPECT_EQ(reporter.questions[0].portOpens, 0) << "asked before the port is opened";
  EXPECT_EQ(reporter.positions, (std::vector<int32_t>{0, 256, 300}));
  EXPECT_EQ(Messages(), (std::vector{kNote, kDone}));
  EXPECT_EQ(Kinds(), (std::vector{MessageKind::Note, MessageKind::Success}));
  // The board took the burn command and, seeing the sum, kept its firmware.
  EXPECT_EQ(board->state().burnCount, 1);
  EXPECT_EQ(board->state().refusedBurns, 1);
  EXPECT_EQ(board->state().versionCode, 104);
}

TEST_F(FirmwareUpdateTest, BadChecksumRefusedTouchesNothing) {
  AddBoard();
  WriteImage(ImageBytes(300, 1));
  reporter.answer = false;
  EXPECT_EQ(Run(), std::nullopt);
  EXPECT_EQ(reporter.questions.size(), 1u);
  EXPECT_EQ(world.serial.openCount(kPort), 0);
  EXPECT_TRUE(reporter.messages.empty());
  EXPECT_TRUE(reporter.ranges.empty());
  EXPECT_TRUE(log.text.empty());
}

// The image is read once: what it keeps are the file's bytes, their sum and the file's own name,
// with the question about the sum asked once.
TEST_F(FirmwareUpdateTest, ReadingTheImageKeepsItsBytesSumAndName) {
  WriteImage(ImageBytes(300, 0x5C));
  reporter.answer = true;
  const std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, imagePath);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bytes, ImageBytes(300, 0x5C));
  EXPECT_EQ(image->checksum, 0x5C);
  EXPECT_EQ(image->name, std::filesystem::path(imagePath).filename().string());
  EXPECT_EQ(reporter.questions.size(), 1u);
  EXPECT_EQ(ImageChecksumState(*image), "checksum 0x5c, not 0: the file may be damaged");
  EXPECT_TRUE(reporter.messages.empty());
}

// The UI thread's steps that stop before a worker starts.
struct RefusalCase {
  const char* name;
  std::optional<size_t> imageSize;  // no file at all when unset
  bool portHeld;
  std::string text;  // the path stands for "%s"
  std::string caption;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class FirmwareRefusalTest : public FirmwareUpdateTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FirmwareRefusalTest, ShowsWhyAndLeavesNothingOpen) {
  const RefusalCase& c = GetParam();
  AddBoard();
  if (c.imageSize) WriteImage(ImageBytes(*c.imageSize));
  PortHandle holder;
  if (c.portHeld) holder = world.serial.open(kPort, world.stop, nullptr);

  EXPECT_EQ(Run(), std::nullopt);
  std::string text = c.text;
  if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, imagePath);
  EXPECT_EQ(Messages(), (std::vector<std::pair<std::string, std::string>>{{text, c.caption}}));
  EXPECT_EQ(Kinds(), std::vector{MessageKind::Failure});
  EXPECT_EQ(world.serial.openCount(kPort), c.portHeld ? 1 : 0);
  EXPECT_TRUE(reporter.ranges.empty());
  EXPECT_TRUE(board->state().received.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareRefusalTest,
    ::testing::Values(
        RefusalCase{"NoSuchFile", std::nullopt, false, "Can't open %s: no such file", ""},
        // The loader would take an empty image, burn nothing and keep the old firmware, while the
        // operator is told the board boots a new one.
        RefusalCase{"Empty", 0, false, kEmptyImageText, kFirmwareCaption},
        RefusalCase{"TooLarge", 65536, false,
                    "Image file too large: 65536 bytes. The board takes at most 65535. Nothing "
                    "was sent.",
                    kFirmwareCaption},
        RefusalCase{"PortHeld", 10, true, "Could not open COM port", kFirmwareCaption}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Only a regular file is an image: anything else at the path is refused at once, before the port
// is opened (a FIFO would hold the program, /dev/zero would go out as an empty image and be
// burned, a folder would give a senseless size).
class FirmwareSpecialPathTest : public FirmwareUpdateTest,
                                public ::testing::WithParamInterface<test::SpecialPath> {};

TEST_P(FirmwareSpecialPathTest, CannotOpenTellsThePathAndSendsNothing) {
  AddBoard();
  test::SpecialPathMaker maker;
  imagePath = maker.make(GetParam());
  ASSERT_FALSE(imagePath.empty());

  EXPECT_EQ(Run(), std::nullopt);
  EXPECT_EQ(Messages(), (std::vector<std::pair<std::string, std::string>>{
                            {"Can't open " + imagePath + ": " + test::CauseOf(GetParam()), ""}}));
  EXPECT_EQ(Kinds(), std::vector{MessageKind::Failure});
  EXPECT_EQ(world.serial.openCount(kPort), 0);
  EXPECT_TRUE(reporter.ranges.empty());
  EXPECT_TRUE(board->state().received.empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, FirmwareSpecialPathTest, ::testing::ValuesIn(test::kSpecialPaths),
                         [](const auto& path) { return std::string(test::NameOf(path.param)); });

// The ways the exchange stops once the worker runs, each with its message and whether the port is
// still held while the message shows.
struct FailureCase {
  const char* name;
  size_t imageSize;
  std::function<void(sim::BoardConfig&)> configure;
  std::string text;
  bool portOpenAtMessage;
  std::vector<int32_t> positions;
  std::optional<int> unplugAfterEntries = {};  // the board is unplugged once the log holds so many
  std::optional<int> lostWrite = {};           // this write (0: the download command) is lost
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class FirmwareFailureTest : public FirmwareUpdateTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FirmwareFailureTest, StopsWithItsMessage) {
  const FailureCase& c = GetParam();
  sim::BoardConfig config;
  if (c.configure) c.configure(config);
  AddBoard(config);
  WriteImage(ImageBytes(c.imageSize));
  int entries = 0;
  log.hook = [&](std::string_view) {
    if (c.unplugAfterEntries == ++entries) world.serial.line(kPort)->hangUpNow();
  };

  EXPECT_EQ(Run([&] {
              if (c.unplugAfterEntries == 0) world.serial.line(kPort)->hangUpNow();
              if (c.lostWrite)
                transferPort =
                    std::make_unique<test::FailingWritePort>(std::move(transferPort), *c.lostWrite);
            }),
            1u);
  EXPECT_EQ(Messages(),
            (std::vector<std::pair<std::string, std::string>>{{c.text, kFirmwareCaption}}));
  EXPECT_EQ(Kinds(), std::vector{MessageKind::Failure});
  EXPECT_EQ(reporter.messages[0].portOpen, c.portOpenAtMessage);
  EXPECT_EQ(reporter.positions, c.positions);
  EXPECT_EQ(board->state().burnCount, 0);
  EXPECT_EQ(board->state().versionCode, 104);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareFailureTest,
    ::testing::Values(FailureCase{"SilentAfterDownloadCommand",
                                  300,
                                  [](sim::BoardConfig& b) { b.silentTo.insert("%h"); },
                                  "No response from board to download command",
                                  false,
                                  {0}},
                      FailureCase{"PromptNotHash",
                                  300,
                                  [](sim::BoardConfig& b) { b.loaderPrompt = "?"; },
                                  "No command prompt received",
                                  true,
                                  {0}},
                      FailureCase{"NoPromptAfterTrigger",
                                  300,
                                  [](sim::BoardConfig& b) { b.loaderPrompt = ""; },
                                  "No command prompt received",
                                  true,
                                  {0}},
                      FailureCase{"UnpluggedBeforeTheWorker",
                                  300,
                                  nullptr,
                                  "Could not send download command",
                                  false,
                                  {0},
                                  0},
                      FailureCase{"UnpluggedAfterTheReply",
                                  300,
                                  nullptr,
                                  "Could not send download trigger",
                                  false,
                                  {0},
                                  2},
                      // Reply (5 bytes) and prompt go out whole, then one byte of the next answer.
                      FailureCase{"HangUpInSizePrompt",
                                  300,
                                  [](sim::BoardConfig& b) { b.hangUpAfterBytesSent = 7; },
                                  "No file size prompt received",
                                  true,
                                  {0}},
                      FailureCase{"HangUpInSizeAcknowledge",
                                  300,
                                  [](sim::BoardConfig& b) { b.hangUpAfterBytesSent = 11; },
                                  "No file size acknowledge received",
                                  true,
                                  {0}},
                      // Without the load command the board takes the image for commands of its
                      // own; without the size its loader takes image bytes for it.
                      FailureCase{
                          "LoadCommandLost", 300, nullptr, kLoadSendFailedText, true, {0}, {}, 2},
                      FailureCase{"SizeLost", 300, nullptr, kSizeSendFailedText, true, {0}, {}, 3},
                      FailureCase{"HangUpMidImage",
                                  600,
                                  [](sim::BoardConfig& b) { b.hangUpAfterImageBytes = 300; },
                                  kImageSendFailedText,
                                  true,
                                  {0, 256, 512}},
                      FailureCase{"HangUpAfterImage",
                                  300,
                                  [](sim::BoardConfig& b) { b.hangUpAfterImageBytes = 300; },
                                  "No final command prompt received",
                                  true,
                                  {0, 256, 300}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(FirmwareUpdateTest, SilentBoardIsGivenItsFullWait) {
  sim::BoardConfig config;
  config.silentTo.insert("%h");
  AddBoard(config);
  WriteImage(ImageBytes(10));
  EXPECT_EQ(Run(), 1u);
  ASSERT_EQ(reporter.messages.size(), 1u);
  const double waitedMs =
      std::chrono::duration<double, std::milli>(reporter.messages[0].at - workerStart).count();
  EXPECT_NEAR(waitedMs, 10600, 0.5);
  EXPECT_NE(log.text.find("(0 ms)<<(0 bytes): \r\n"), std::string::npos);
}

TEST_F(FirmwareUpdateTest, FailedBurnCommandIsNeverReportedAsDone) {
  AddBoard();
  WriteImage(ImageBytes(300));
  // The board drops off the line right after its final prompt was read.
  int prompts = 0;
  log.hook = [&](std::string_view entry) {
    if (entry.find("<<(1 bytes): #") != std::string_view::npos && ++prompts == 2)
      world.serial.line(kPort)->hangUpNow();
  };
  EXPECT_EQ(Run(), 1u);
  EXPECT_EQ(
      Messages(),
      (std::vector<std::pair<std::string, std::string>>{{kBurnSendFailedText, kFirmwareCaption}}));
  EXPECT_EQ(Kinds(), std::vector{MessageKind::Failure});
  EXPECT_FALSE(reporter.messages[0].portOpen);
  EXPECT_NE(log.text.find(">>23 aa 55 \r\n(previous send failed)\r\n"), std::string::npos);
}

// The file changes once it was checked (a build or a copy still writing it, or cut short): the
// board is sent the bytes that were checked, and burns them.
class FirmwareImageChangedTest
    : public FirmwareUpdateTest,
      public ::testing::WithParamInterface<std::pair<const char*, void (*)(const std::string&)>> {};

TEST_P(FirmwareImageChangedTest, SendsTheCheckedBytes) {
  AddBoard();
  WriteImage(ImageBytes(600));
  EXPECT_EQ(Run([&] { GetParam().second(imagePath); }), 0u);
  EXPECT_EQ(board->state().image, ImageBytes(600));
  EXPECT_TRUE(board->state().burned);
  EXPECT_EQ(Messages(), std::vector{kDone});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FirmwareImageChangedTest,
    ::testing::Values(
        std::pair<const char*, void (*)(const std::string&)>{"Rewritten",
                                                             [](const std::string& path) {
                                                               std::ofstream(path, std::ios::binary)
                                                                   << std::string(600, '\x5a');
                                                             }},
        std::pair<const char*, void (*)(const std::string&)>{
            "CutShort", [](const std::string& path) { std::filesystem::resize_file(path, 300); }}),
    [](const auto& testCase) { return std::string(testCase.param.first); });

}  // namespace
}  // namespace doraviz
