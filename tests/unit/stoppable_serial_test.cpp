// Ports that obey a stop request, with the in-memory board: the operation under way fails its
// next read or write and ends as on a lost link: the upload keeps what came, the firmware update
// never sends its burn command, and nothing is opened once the stop was asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/link/board_commands.h"
#include "core/link/link_trace.h"
#include "core/link/stoppable_serial.h"
#include "core/manage/firmware_update.h"
#include "core/platform/output_file.h"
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

struct StoppableWorld {
  SimWorld sim;
  StopRequest stop;
  StoppableSerialSystem serial{sim.serial, stop};
  Environment env{serial, sim.clock};
};

TEST(StoppableSerial, NothingOpensOnceAStopWasRequested) {
  StoppableWorld world;
  world.sim.serial.addBoard("ttyS0", {});
  world.stop.request(2);
  std::string error;
  EXPECT_FALSE(world.serial.open("ttyS0", &error));
  EXPECT_EQ(error, "ttyS0: interrupted");
  EXPECT_EQ(world.sim.serial.openCount("ttyS0"), 0);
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
  PortHandle open(const std::string&, std::string*) override {
    return std::make_unique<WatchedPort>(*this);
  }
  bool usesWindowsPortNames() const override { return false; }

  std::function<void()> during;
};

// A stop that comes while the burn command is being written waits for that write to end, and no
// write begins once it was asked for: every write either ended before the stop or never began.
TEST(StoppableSerial, TheStopAndAWriteExcludeEachOther) {
  WatchedWrites system;
  StopRequest stop;
  StoppableSerialSystem serial(system, stop);
  PortHandle burning = serial.open("ttyS0", nullptr);
  PortHandle other = serial.open("ttyS1", nullptr);
  ASSERT_TRUE(burning && other);
  std::thread stopper;
  bool inside = false, askedDuringTheWrite = false, inForceDuringTheWrite = true;
  uint32_t otherWritten = 0;
  system.during = [&] {
    if (inside) return;  // the other port's writes below
    inside = true;
    stopper = std::thread([&] { stop.request(2); });
    // Another board's writes go through until the stop is asked for, and then none does...
    while (other->write(std::string("x"), otherWritten)) {
    }
    // ...while the stop itself waits for the burn command under way.
    askedDuringTheWrite = stop.asked();
    inForceDuringTheWrite = stop.requested();
  };

  const std::string burn(reinterpret_cast<const char*>(board::kBurnCommand), 3);
  uint32_t written = 0;
  EXPECT_TRUE(burning->write(burn, written));
  EXPECT_EQ(written, 3u);
  stopper.join();
  EXPECT_TRUE(askedDuringTheWrite);
  EXPECT_FALSE(inForceDuringTheWrite);
  EXPECT_EQ(otherWritten, 0u);
  EXPECT_TRUE(stop.requested());
  EXPECT_EQ(stop.signal(), 2);
  EXPECT_FALSE(burning->write(burn, written));
  EXPECT_EQ(written, 0u);
}

// A stop signal's handler may run on the very thread that writes: it only asks (it cannot wait
// for the write it interrupted). From then on no write begins, the one under way ends, and the
// stop is in force once the thread the handler woke has made it.
TEST(StoppableSerial, AStopAskedInsideAWriteRefusesLaterWritesAtOnce) {
  WatchedWrites system;
  StopRequest stop;
  StoppableSerialSystem serial(system, stop);
  PortHandle burning = serial.open("ttyS0", nullptr);
  PortHandle other = serial.open("ttyS1", nullptr);
  ASSERT_TRUE(burning && other);
  bool inside = false, otherRefused = false, inForceDuringTheWrite = true;
  system.during = [&] {
    if (inside) return;
    inside = true;
    stop.ask(15);
    uint32_t otherWritten = 0;
    otherRefused = !other->write(std::string("x"), otherWritten) && otherWritten == 0;
    inForceDuringTheWrite = stop.requested();
  };

  const std::string burn(reinterpret_cast<const char*>(board::kBurnCommand), 3);
  uint32_t written = 0;
  EXPECT_TRUE(burning->write(burn, written));
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(otherRefused);
  EXPECT_FALSE(inForceDuringTheWrite);
  stop.request(2);  // the woken thread; the first signal stays the one that asked
  EXPECT_TRUE(stop.requested());
  EXPECT_EQ(stop.signal(), 15);
}

TEST(StoppableSerial, UploadStoppedInTheDataKeepsTheFileAndWhatCameBesideIt) {
  StoppableWorld world;
  test::ScratchFolder folder;
  sim::BoardConfig config;
  config.records = sim::MakeRecords(200);
  config.recordBurstBytes = 600;
  config.recordBurstPause = std::chrono::milliseconds(50);
  sim::BoardModel& board = world.sim.serial.addBoard("ttyS0", config);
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
  EXPECT_EQ(UploadThreadProc(std::move(*job), reporter, world.sim.clock, nullptr, &outcome), 1);

  EXPECT_FALSE(outcome.fileWritten);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.partialPath, PartialFileName(path));
  EXPECT_EQ(test::ReadBytes(path), "previous content");
  EXPECT_FALSE(world.sim.serial.isOpen("ttyS0"));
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

TEST(StoppableSerial, FirmwareStoppedAfterTheImageNeverSendsTheBurnCommand) {
  StoppableWorld world;
  sim::BoardModel& board = world.sim.serial.addBoard("ttyS0", {});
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
  EXPECT_FALSE(world.sim.serial.isOpen("ttyS0"));
}

}  // namespace
}  // namespace doraviz
