// Ports that obey the environment's stop, with the in-memory board: the operation under way fails
// its next read or write and ends as on a lost link: the upload keeps what came, the firmware
// update never sends its burn command, and nothing is opened once the stop was requested.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/firmware/firmware_update.h"
#include "core/link/serial_link.h"
#include "core/platform/output_file.h"
#include "core/protocol/board_commands.h"
#include "core/protocol/board_exchange.h"
#include "core/protocol/link_trace.h"
#include "core/retrieval/upload.h"
#include "support/firmware_image.h"
#include "support/sim_fixture.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using test::SimWorld;

// A reporter that runs `onPosition` at each progress position and keeps the messages.
class HookedReporter final : public Reporter {
 public:
  void showMessage(MessageKind, const std::string& text, const std::string& caption) override {
    messages.push_back(caption + ": " + text);
  }
  bool askYesNo(const std::string&, const std::string&) override { return false; }
  void setProgressPosition(int32_t position) override {
    if (onPosition) onPosition(position);
  }
  std::function<void(int32_t)> onPosition;
  std::vector<std::string> messages;
};

TEST(StoppablePort, NothingOpensOnceAStopWasRequested) {
  SimWorld world;
  world.serial.addBoard("ttyS0", {});
  world.stop.request(2);
  std::string name = "ttyS0", error;
  EXPECT_FALSE(OpenBoardPort(world.env, name, &error));
  EXPECT_EQ(error, "ttyS0: interrupted");
  EXPECT_EQ(world.serial.openCount("ttyS0"), 0);
  EXPECT_EQ(world.stop.signal(), 2);
  world.stop.request(15);
  EXPECT_EQ(world.stop.signal(), 2) << "the first signal is the one that asked";
}

// Ports whose every write runs `during` while it is under way, then counts as sent whole.
class WatchedWrites final : public SerialSystem {
 public:
  class WatchedPort final : public Port {
   public:
    explicit WatchedPort(WatchedWrites& system) : system_(system) {}
    bool setTimeouts(const Timeouts&) override { return true; }
    bool applyLinkSettings(const LinkSettings&) override { return true; }
    bool write(const uint8_t*, uint32_t count, uint32_t& written) override {
      if (system_.during) system_.during();
      written = count;
      return true;
    }
    bool read(uint8_t*, uint32_t, uint32_t& received) override {
      received = 0;
      return true;
    }

   private:
    WatchedWrites& system_;
  };

  bool listPorts(std::vector<std::string>& names) override {
    names = {"ttyS0", "ttyS1"};
    return true;
  }
  PortHandle open(const std::string&, const StopRequest&, std::string*) override {
    return std::make_unique<WatchedPort>(*this);
  }
  bool usesWindowsPortNames() const override { return false; }

  std::function<void()> during;
};

// A stop that comes while the burn command is being written, from another thread (a window's
// Stop) or from inside the write (a signal's handler on the writing thread), lets that write end
// and report what it sent, and no write begins after it: every write either began before the stop
// or never began.
TEST(StoppablePort, AWriteUnderWayEndsAndNoneBeginsAfterTheStop) {
  for (const bool fromTheWritingThread : {false, true}) {
    SCOPED_TRACE(fromTheWritingThread ? "from the writing thread" : "from another thread");
    WatchedWrites system;
    sim::VirtualClock clock;
    StopRequest stop;
    Environment env{system, clock, stop};
    std::string first = "ttyS0", second = "ttyS1";
    PortHandle burning = OpenBoardPort(env, first);
    PortHandle other = OpenBoardPort(env, second);
    ASSERT_TRUE(burning && other);
    bool inside = false, otherRefused = false;
    uint32_t otherWritten = 1;
    system.during = [&] {
      if (inside) return;  // the other port's write below
      inside = true;
      if (fromTheWritingThread)
        stop.request(15);
      else
        std::thread([&] { stop.request(15); }).join();
      otherRefused = !other->write(std::string("x"), otherWritten);
    };

    const std::string burn(reinterpret_cast<const char*>(board::kBurnCommand), 3);
    uint32_t written = 0;
    EXPECT_TRUE(burning->write(burn, written));
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(otherRefused);
    EXPECT_EQ(otherWritten, 0u);
    EXPECT_FALSE(burning->write(burn, written));
    EXPECT_EQ(written, 0u);
    uint8_t byte = 0;
    uint32_t received = 1;
    EXPECT_FALSE(burning->read(&byte, 1, received)) << "a read fails once the stop was requested";
    EXPECT_EQ(received, 0u);
  }
}

// A pause of the exchange ends at the stop's next step, 50 ms at the most, and the step after it
// fails at once on the port.
TEST(StoppablePort, APauseEndsSoonAfterTheStop) {
  SimWorld world;
  world.serial.addBoard("ttyS0", {});
  std::string name = "ttyS0";
  PortHandle port = OpenBoardPort(world.env, name);
  ASSERT_TRUE(port);
  BoardExchange exchange(*port, world.clock, nullptr, &world.stop);
  const auto start = world.clock.now();
  exchange.pause(board::kTriggerPauseMs);
  EXPECT_EQ(world.elapsedMs(start), board::kTriggerPauseMs) << "a pause nobody stops is whole";

  const auto stopped = world.clock.now();
  world.stop.request(2);
  exchange.pause(board::kTriggerPauseMs);
  EXPECT_EQ(world.elapsedMs(stopped), 0.0);
  EXPECT_EQ(exchange.send(board::kStatus).error, ExchangeError::Write);
}

TEST(StoppablePort, UploadStoppedInTheDataKeepsTheFileAndWhatCameBesideIt) {
  SimWorld world;
  test::ScratchFolder folder;
  sim::BoardConfig config;
  config.records = sim::MakeRecords(200);
  config.recordBurstBytes = 600;
  config.recordBurstPause = std::chrono::milliseconds(50);
  sim::BoardModel& board = world.serial.addBoard("ttyS0", config);
  const std::string path = folder.file("records.csv");
  test::WriteBytes(path, "previous content");
  HookedReporter reporter;
  reporter.onPosition = [&](int32_t position) {
    if (position >= 20) world.stop.request(2);
  };

  std::optional<UploadJob> job = PrepareUpload(world.env, "ttyS0", path, 200, reporter);
  ASSERT_TRUE(job);
  job->stop = &world.stop;
  UploadOutcome outcome;
  EXPECT_EQ(UploadThreadProc(std::move(*job), reporter, world.clock, nullptr, &outcome), 1);

  EXPECT_FALSE(outcome.fileWritten);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.partialPath, PartialFileName(path));
  EXPECT_EQ(test::ReadBytes(path), "previous content");
  EXPECT_FALSE(world.serial.isOpen("ttyS0"));
  std::string sent;
  for (const std::string& record : config.records) sent += record + "\r\n";
  const std::string whole = config.header + "\r" + test::TextModeBytes(sent);
  const std::optional<std::string> file = test::ReadBytes(PartialFileName(path));
  ASSERT_TRUE(file);
  EXPECT_GT(file->size(), config.header.size() + 20 * 30);
  EXPECT_LT(file->size(), whole.size());
  EXPECT_EQ(*file, whole.substr(0, file->size()));
  ASSERT_EQ(reporter.messages.size(), 1u);
  EXPECT_NE(reporter.messages[0].find("the upload was stopped; " + path +
                                      " was left as it was; the records received are in " +
                                      PartialFileName(path)),
            std::string::npos)
      << reporter.messages[0];
  EXPECT_EQ(board.state().commands, (std::vector<std::string>{"c#", "d#"}));
}

TEST(StoppablePort, FirmwareStoppedAfterTheImageNeverSendsTheBurnCommand) {
  SimWorld world;
  sim::BoardModel& board = world.serial.addBoard("ttyS0", {});
  const std::string imagePath =
      (std::filesystem::path(::testing::TempDir()) / "stoppable-image.eeprom").string();
  test::WriteBytes(imagePath, test::MakeImage(300));
  HookedReporter reporter;
  // The last chunk has gone out: the next step reads the loader's prompt, then the burn follows.
  reporter.onPosition = [&](int32_t position) {
    if (position == 300) world.stop.request(15);
  };

  std::string portName = "ttyS0";
  const std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, imagePath);
  ASSERT_TRUE(image);
  PortHandle port = OpenFirmwarePort(world.env, reporter, portName, 300);
  ASSERT_TRUE(port);
  LinkLogText log;
  EXPECT_EQ(FirmwareThreadProc(*image, port, world.env, reporter, log), 1u);
  std::filesystem::remove(imagePath);

  EXPECT_EQ(board.state().image.size(), 300u);
  EXPECT_EQ(board.state().burnCount, 0);
  const std::vector<uint8_t>& received = board.state().received;
  ASSERT_GE(received.size(), 3u);
  EXPECT_FALSE(std::equal(received.end() - 3, received.end(), board::kBurnCommand));
  EXPECT_EQ(log.text().find(">>23 aa 55"), std::string::npos);
  EXPECT_FALSE(world.serial.isOpen("ttyS0"));
}

}  // namespace
}  // namespace doraviz
