// Operations on several ports at the same time, on the in-memory boards: the same results as one
// port after the other.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "core/firmware/firmware_all.h"
#include "core/firmware/firmware_update.h"
#include "core/link/run_at_once.h"
#include "core/platform/output_file.h"
#include "core/probe/probe_at_once.h"
#include "core/probe/probe_boards.h"
#include "core/retrieval/retrieve_all.h"
#include "core/retrieval/upload.h"
#include "core/species/species_all.h"
#include "core/species/species_download.h"
#include "core/status/status_query.h"
#include "support/firmware_image.h"
#include "support/recording_reporter.h"
#include "support/sim_fixture.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using test::RecordingReporter;
using test::SimWorld;

// Every kind of port the probe meets, in one list.
void AddMixedPorts(sim::SimSerialSystem& serial) {
  serial.addSilentPort("COM1");
  serial.addBoard("COM3");
  serial.addUnopenablePort("COM4");
  sim::BoardConfig percent;
  percent.probeAnswer = '%';
  serial.addBoard("COM12", percent);
  sim::BoardConfig other;
  other.probeAnswer = 'x';
  serial.addBoard("COM5", other);
  sim::BoardConfig gone;
  gone.hangUpAfterBytesSent = 0;
  serial.addBoard("COM6", gone);
  serial.addBoard("COM7");
}

TEST(ProbeBoardsAtOnce, SameLogAndBoardsAsOneAfterTheOther) {
  SimWorld oneByOne(true), atOnce(true);
  AddMixedPorts(oneByOne.serial);
  AddMixedPorts(atOnce.serial);

  std::string expectedLog, log = "before\r\n";
  std::vector<std::string> expectedFound, found{"earlier"};
  ProbeBoards(oneByOne.env, expectedLog, expectedFound);
  std::vector<std::string> ports;
  atOnce.serial.listPorts(ports);
  // Each port is told once, as it ends, with the outcome its log line shows.
  std::mutex told;
  std::map<size_t, std::vector<PortProbe>> probed;
  ProbeBoardsAtOnce(atOnce.env, ports, log, found, [&](size_t index, const PortProbe& probe) {
    std::lock_guard lock(told);
    probed[index].push_back(probe);
  });

  EXPECT_EQ(log, "before\r\n" + expectedLog);
  ASSERT_EQ(probed.size(), ports.size());
  std::string toldLog = "before\r\n";
  for (const auto& [index, probes] : probed) {
    ASSERT_EQ(probes.size(), 1u) << ports[index];
    toldLog += ProbeLogLine(ports[index], probes[0].outcome);
  }
  EXPECT_EQ(toldLog, log);
  expectedFound.insert(expectedFound.begin(), "earlier");
  EXPECT_EQ(found, expectedFound);
  EXPECT_EQ(expectedFound.size(), 4u);  // COM3, \\.\COM12 and COM7 answered
  for (const std::string& port : ports) EXPECT_FALSE(atOnce.serial.isOpen(port)) << port;
}

// The single-board path for `config` alone, for the bytes and the messages to compare with: the
// probe, the status query and the upload, one after the other, as the windows run them.
struct Single {
  std::string file;
  std::string partial;
  std::vector<RecordingReporter::Message> messages;
  int code = -1;
};
Single UploadAlone(const sim::BoardConfig& config, const std::string& path) {
  SimWorld world;
  world.serial.addBoard("alone", config);
  RecordingReporter reporter;
  Single single;
  std::string log;
  std::vector<std::string> found;
  ProbeBoards(world.env, log, found);
  std::optional<StatusAnswer> answer = AskBoardStatus(world.env, "alone");
  if (std::optional<UploadJob> job = PrepareUpload(world.env, "alone", path, 0, reporter)) {
    if (answer) job->board = answer->status;
    single.code = UploadThreadProc(std::move(*job), reporter, world.clock);
  }
  single.file = test::ReadBytes(path).value_or("(none)");
  single.partial = test::ReadBytes(PartialFileName(path)).value_or("(none)");
  single.messages = reporter.messages();
  return single;
}

// Keeps what the workers of any operation on every board reported, each port's things apart:
// the calls in order, each board's messages, and the firmware traces. Records files go to
// `folder`.
class RecordingObserver final : public RetrieveObserver,
                                public ShortcutsObserver,
                                public FirmwareObserver {
 public:
  RecordingObserver(size_t ports, const test::ScratchFolder& folder)
      : reporters(ports), logs(ports), folder_(folder) {}

  void probed(size_t index, const PortProbe&) override {
    note(index, "probed");
    if (onProbed) onProbed();
  }
  void statusEnded(size_t index, const std::optional<StatusAnswer>&, const std::string&) override {
    note(index, "status");
  }
  Reporter& reporter(size_t index) override { return reporters[index]; }

  std::string recordsPath(size_t index, const StatusAnswer&) override {
    return folder_.file(std::to_string(index) + ".csv");  // as the test names it, on Windows too
  }
  void uploadEnded(size_t index, const UploadResult&) override { note(index, "uploaded"); }

  void entriesSent(size_t index, size_t sent) override { note(index, std::to_string(sent)); }
  void downloadEnded(size_t index, const ShortcutsResult& result) override {
    note(index, result.complete ? "complete" : "failed");
  }

  bool updateConfirmed(const std::string& question) override {
    std::lock_guard lock(mutex_);
    questions.push_back(question);
    if (onQuestion) onQuestion();
    return confirm;
  }
  void skipped(size_t index, const std::string& why) override { note(index, "skipped: " + why); }
  LinkLog* traceLog(size_t index, const StatusAnswer&) override {
    return refuseTrace.count(index) ? nullptr : &logs[index];
  }

  std::vector<std::string> calls(size_t index) {
    std::lock_guard lock(mutex_);
    return calls_[index];
  }

  std::vector<RecordingReporter> reporters;
  std::vector<LinkLogText> logs;
  std::set<size_t> refuseTrace;
  std::vector<std::string> questions;  // what the firmware update asked, once for every board
  bool confirm = true;                 // the answer
  std::function<void()> onProbed;      // runs in each port's worker once its probe has ended
  std::function<void()> onQuestion;    // runs when the firmware update asks its question

 private:
  void note(size_t index, const std::string& call) {
    std::lock_guard lock(mutex_);
    calls_[index].push_back(call);
  }
  const test::ScratchFolder& folder_;
  std::mutex mutex_;
  std::map<size_t, std::vector<std::string>> calls_;
};

// Boards on ports of their own, all at once, and the folder their files go to.
class AtOnceTest : public ::testing::Test {
 protected:
  // A board on each port of `configs`, then a port that cannot be opened for each of `held`, then
  // a port where nothing answers ("quiet"); `ports` lists them all, as the system does.
  void AddBoards(const std::map<std::string, sim::BoardConfig>& configs,
                 const std::vector<std::string>& held = {}) {
    for (const auto& [port, config] : configs) boards[port] = &world.serial.addBoard(port, config);
    for (const std::string& port : held) world.serial.addUnopenablePort(port);
    world.serial.addSilentPort("quiet");
    world.serial.listPorts(ports);
  }

  SimWorld world;
  std::map<std::string, sim::BoardModel*> boards;
  std::vector<std::string> ports;
  test::ScratchFolder folder;
};
using RetrieveAtOnceTest = AtOnceTest;
using DownloadShortcutsAtOnceTest = AtOnceTest;
using UpdateFirmwareAtOnceTest = AtOnceTest;

TEST_F(RetrieveAtOnceTest, EveryBoardGetsTheFileItsOwnUploadWrites) {
  std::map<std::string, sim::BoardConfig> configs;
  configs["ttyS0"].records = sim::MakeRecords(300);
  configs["ttyS1"].records = sim::MakeRecords(5, 200);
  configs["ttyS1"].header = "Other,Header";
  configs["ttyS2"].records = sim::MakeRecords(400);
  configs["ttyS2"].hangUpAfterBytesSent = 5000;  // unplugged in the middle of its records
  configs["ttyS3"].rawReplies["d#"] = "%x:";     // no acknowledgement: a silent failure
  configs["ttyS4"].rawReplies["b#"] = "?";       // a rejected status: uploaded all the same
  configs["ttyS5"].hangUpAfterBytesSent = 4;     // gone while it answers "b#": not uploaded
  AddBoards(configs, {"held"});
  RecordingObserver observer(ports.size(), folder);

  const std::vector<PortRetrieval> results = RetrieveAtOnce(world.env, ports, observer);

  ASSERT_EQ(results.size(), 8u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(ports[i]);
    const std::string path = folder.file(std::to_string(i) + ".csv");
    const Single alone = UploadAlone(configs[ports[i]], folder.file(ports[i] + "-alone.csv"));
    ASSERT_TRUE(results[i].result);
    EXPECT_EQ(results[i].result->code, alone.code);
    EXPECT_TRUE(test::ReadBytes(path).value_or("(none)") == alone.file) << "the file differs";
    EXPECT_TRUE(test::ReadBytes(PartialFileName(path)).value_or("(none)") == alone.partial)
        << "the partial file differs";
    std::vector<RecordingReporter::Message> messages = observer.reporters[i].messages();
    const std::string alonePath = folder.file(ports[i] + "-alone.csv");
    for (RecordingReporter::Message& m : messages) {
      for (const auto& [from, to] : {std::pair{PartialFileName(path), PartialFileName(alonePath)},
                                     std::pair{path, alonePath}})
        if (size_t at = m.text.find(from); at != std::string::npos)
          m.text.replace(at, from.size(), to);
    }
    EXPECT_EQ(messages, alone.messages);
    EXPECT_EQ(observer.calls(i), (std::vector<std::string>{"probed", "status", "uploaded"}));
    EXPECT_FALSE(world.serial.isOpen(ports[i]));
  }
  EXPECT_EQ(results[0].result->code, 0);
  EXPECT_EQ(results[0].status->line, "1Q:  ver 1.4   300/4000 records");
  EXPECT_EQ(observer.reporters[0].range(), (std::pair<int32_t, int32_t>{0, 300}));
  EXPECT_EQ(results[1].result->code, 0);
  EXPECT_EQ(results[2].result->code, 1);  // aborted, what came is kept beside the file
  EXPECT_EQ(results[2].result->partialPath, PartialFileName(folder.file("2.csv")));
  EXPECT_EQ(results[3].result->failure, "ttyS3: the board did not acknowledge the records command");
  EXPECT_EQ(results[4].status->line, kFallbackStatusLine);
  EXPECT_EQ(results[4].result->code, 0);

  EXPECT_EQ(results[5].probe.outcome, ProbeOutcome::Found);
  EXPECT_FALSE(results[5].status);
  EXPECT_NE(results[5].statusError, "");
  EXPECT_FALSE(results[5].result);
  EXPECT_EQ(observer.calls(5), (std::vector<std::string>{"probed", "status"}));
  EXPECT_EQ(results[6].probe.outcome, ProbeOutcome::CannotOpen);
  EXPECT_EQ(results[7].probe.outcome, ProbeOutcome::NoBoard);
  EXPECT_EQ(observer.calls(7), std::vector<std::string>{"probed"});
  EXPECT_FALSE(test::ReadBytes(folder.file("5.csv")));
}

TEST_F(RetrieveAtOnceTest, AStopRequestStartsNothingFurther) {
  sim::BoardModel& board = world.serial.addBoard("ttyS0");
  RecordingObserver observer(1, folder);
  observer.onProbed = [this] { world.stop.request(2); };  // the stop comes once the probe ended

  const std::vector<PortRetrieval> results = RetrieveAtOnce(world.env, {"ttyS0"}, observer);

  EXPECT_EQ(results[0].probe.outcome, ProbeOutcome::Found);
  EXPECT_FALSE(results[0].status);
  EXPECT_FALSE(results[0].result);
  EXPECT_EQ(board.state().received, (std::vector<uint8_t>{'a', '#'}));
}

// One board on its own on the port "alone", probed and asked its status as the windows do before
// an operation.
struct AloneBoard {
  explicit AloneBoard(const sim::BoardConfig& config)
      : board(world.serial.addBoard("alone", config)) {
    ProbePort(world.env, "alone");
    AskBoardStatus(world.env, "alone");
  }
  SimWorld world;
  sim::BoardModel& board;
  RecordingReporter reporter;
};

// A table with a name the board shortens, so each board must get its own copy to shorten.
std::vector<ShortcutEntry> SpeciesTable() {
  return {{0, 0, "AB", "Salmon"},
          {1, 0, "", "Brown Trout"},
          {2, 0, "EF", "ABCDEFGHIJKLMNOPQRSTUVWXYZ123"},
          {3, 0, "GH", "Grayling"}};
}

// The single-board path for `config` alone: the probe, the status query and the download, one
// after the other, as the windows run them.
struct SingleDownload {
  std::vector<uint8_t> received;
  std::vector<RecordingReporter::Message> messages;
  bool complete = false;
};
SingleDownload DownloadAlone(const sim::BoardConfig& config) {
  AloneBoard alone(config);
  SingleDownload single;
  std::vector<ShortcutEntry> table = SpeciesTable();
  std::string port = "alone";
  single.complete = DownloadSpeciesTable(alone.world.env, port, table, alone.reporter);
  single.received = alone.board.state().received;
  single.messages = alone.reporter.messages();
  return single;
}

TEST_F(DownloadShortcutsAtOnceTest, EveryBoardGetsWhatItsOwnDownloadSends) {
  std::map<std::string, sim::BoardConfig> configs;
  configs["ttyS0"];
  configs["ttyS1"].rawReplies["b#"] = "?";     // a rejected status: downloaded all the same
  configs["ttyS2"].speciesHandshakeLimit = 5;  // silent after the second entry
  configs["ttyS3"].silentTo.emplace("f");      // never starts the download
  configs["ttyS4"].hangUpAfterBytesSent = 4;   // gone while it answers "b#": not downloaded
  configs["ttyS5"].replyDelay = std::chrono::milliseconds(30);  // slow, but in time
  AddBoards(configs);
  RecordingObserver observer(ports.size(), folder);
  const std::vector<ShortcutEntry> table = SpeciesTable();

  const std::vector<PortShortcuts> results =
      DownloadShortcutsAtOnce(world.env, ports, table, observer);

  EXPECT_EQ(table, SpeciesTable());  // each board shortened a copy of its own
  ASSERT_EQ(results.size(), 7u);
  for (size_t i : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(ports[i]);
    const SingleDownload alone = DownloadAlone(configs[ports[i]]);
    ASSERT_TRUE(results[i].result);
    EXPECT_EQ(results[i].result->complete, alone.complete);
    EXPECT_EQ(boards[ports[i]]->state().received, alone.received);
    EXPECT_EQ(observer.reporters[i].messages(), alone.messages);
    EXPECT_FALSE(world.serial.isOpen(ports[i]));
  }
  const std::vector<std::string> whole{"probed", "status", "1", "2", "3", "4", "complete"};
  EXPECT_EQ(observer.calls(0), whole);
  EXPECT_EQ(observer.calls(1), whole);
  EXPECT_EQ(observer.calls(5), whole);
  EXPECT_EQ(boards["ttyS0"]->state().speciesLines,
            (std::vector<std::string>{"AB,Salmon", ",Brown Trout", "EF,ABCDEFGHIJKLMNOPQRST",
                                      "GH,Grayling"}));
  EXPECT_EQ(observer.calls(2), (std::vector<std::string>{"probed", "status", "1", "2", "failed"}));
  EXPECT_EQ(observer.reporters[2].messages().back().text, "Timeout waiting for handshake");
  EXPECT_EQ(observer.calls(3), (std::vector<std::string>{"probed", "status", "failed"}));

  EXPECT_EQ(results[4].probe.outcome, ProbeOutcome::Found);
  EXPECT_FALSE(results[4].status);
  EXPECT_FALSE(results[4].result);
  EXPECT_EQ(observer.calls(4), (std::vector<std::string>{"probed", "status"}));
  EXPECT_EQ(results[6].probe.outcome, ProbeOutcome::NoBoard);
  EXPECT_EQ(observer.calls(6), std::vector<std::string>{"probed"});
}

TEST_F(DownloadShortcutsAtOnceTest, AStopRequestStartsNothingFurther) {
  sim::BoardModel& board = world.serial.addBoard("ttyS0");
  RecordingObserver observer(1, folder);
  observer.onProbed = [this] { world.stop.request(2); };  // the stop comes once the probe ended

  const std::vector<PortShortcuts> results =
      DownloadShortcutsAtOnce(world.env, {"ttyS0"}, SpeciesTable(), observer);

  EXPECT_FALSE(results[0].status);
  EXPECT_FALSE(results[0].result);
  EXPECT_EQ(board.state().received, (std::vector<uint8_t>{'a', '#'}));
  EXPECT_EQ(board.state().speciesCount, -1);
}

// The single-board path for `config` alone: the probe, the status query and the update, one after
// the other, as the windows run them.
struct SingleUpdate {
  std::vector<uint8_t> received;
  std::vector<RecordingReporter::Message> messages;
  std::string trace;
  uint32_t code = 1;
};
SingleUpdate UpdateAlone(const sim::BoardConfig& config, const std::string& imagePath) {
  AloneBoard alone(config);
  SingleUpdate single;
  std::string portName = "alone";
  LinkLogText log;
  if (const std::optional<FirmwareImage> image = ReadFirmwareImage(alone.reporter, imagePath))
    if (PortHandle port = OpenFirmwarePort(alone.world.env, alone.reporter, portName,
                                           static_cast<int32_t>(image->bytes.size())))
      single.code = FirmwareThreadProc(*image, port, alone.world.env, alone.reporter, log);
  single.received = alone.board.state().received;
  single.messages = alone.reporter.messages();
  single.trace = log.text();
  return single;
}

// The image as the command line reads it, once, before any port is touched.
FirmwareImage ReadImage(const std::string& path) {
  RecordingReporter reporter;
  std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, path);
  EXPECT_TRUE(image) << path;
  return image.value_or(FirmwareImage{});
}

TEST_F(UpdateFirmwareAtOnceTest, EveryBoardGetsWhatItsOwnUpdateSends) {
  std::map<std::string, sim::BoardConfig> configs;
  configs["ttyS0"].versionAfterBurn = 215;
  configs["ttyS1"].hangUpAfterImageBytes = 300;  // unplugged in the middle of the image
  configs["ttyS2"].silentTo.emplace("%h");       // no loader
  configs["ttyS3"].versionAfterBurn = 215;       // its trace cannot be had: left alone
  configs["ttyS4"].versionAfterBurn = 215;
  AddBoards(configs);
  const std::string image = folder.file("new.eeprom");
  test::WriteBytes(image, test::MakeImage(600));
  RecordingObserver observer(ports.size(), folder);
  observer.refuseTrace.insert(3);

  const std::vector<PortFirmware> results =
      UpdateFirmwareAtOnce(world.env, ports, ReadImage(image), observer);

  ASSERT_EQ(results.size(), 6u);
  for (size_t i : {0, 1, 2, 4}) {
    SCOPED_TRACE(ports[i]);
    const SingleUpdate alone = UpdateAlone(configs[ports[i]], image);
    ASSERT_TRUE(results[i].result);
    EXPECT_EQ(results[i].result->code, alone.code);
    EXPECT_EQ(boards[ports[i]]->state().received, alone.received);
    EXPECT_EQ(observer.reporters[i].messages(), alone.messages);
    // Traced into its own log (the stamps depend on the other workers' use of the shared clock).
    EXPECT_EQ(observer.logs[i].text().empty(), alone.trace.empty());
    EXPECT_FALSE(world.serial.isOpen(ports[i]));
  }
  EXPECT_EQ(results[0].result->code, 0u);
  EXPECT_EQ(results[4].result->code, 0u);
  EXPECT_EQ(boards["ttyS0"]->state().image.size(), 600u);
  EXPECT_EQ(results[1].result->code, 1u);
  EXPECT_EQ(observer.reporters[1].messages().back().text, kImageSendFailedText);
  EXPECT_EQ(results[2].result->code, 1u);

  // Without its trace the board hears nothing past the probe and the status query.
  ASSERT_TRUE(results[3].result);
  EXPECT_FALSE(results[3].result->traced);
  EXPECT_EQ(results[3].result->code, 1u);
  EXPECT_EQ(boards["ttyS3"]->state().received, (std::vector<uint8_t>{'a', '#', 'b', '#'}));
  EXPECT_FALSE(world.serial.isOpen("ttyS3"));
  EXPECT_EQ(results[5].probe.outcome, ProbeOutcome::NoBoard);
}

// The file changes once it was checked (a build still writing it): every board gets the bytes
// that were checked, none the file's new ones.
TEST_F(UpdateFirmwareAtOnceTest, EveryBoardGetsTheBytesThatWereChecked) {
  for (const char* port : {"ttyS0", "ttyS1", "ttyS2"}) boards[port] = &world.serial.addBoard(port);
  world.serial.listPorts(ports);
  const std::string path = folder.file("new.eeprom");
  test::WriteBytes(path, test::MakeImage(600));
  const std::optional<std::string> checked = test::ReadBytes(path);
  const FirmwareImage image = ReadImage(path);
  RecordingObserver observer(ports.size(), folder);
  std::once_flag rewritten;
  observer.onProbed = [&] {
    std::call_once(rewritten, [&] { test::WriteBytes(path, std::string(600, '\x5a')); });
  };

  const std::vector<PortFirmware> results = UpdateFirmwareAtOnce(world.env, ports, image, observer);

  for (size_t i = 0; i < ports.size(); ++i) {
    SCOPED_TRACE(ports[i]);
    ASSERT_TRUE(results[i].result);
    EXPECT_EQ(results[i].result->code, 0u);
    const std::vector<uint8_t>& took = boards[ports[i]]->state().image;
    EXPECT_TRUE(std::string(took.begin(), took.end()) == checked) << "not the bytes checked";
    EXPECT_EQ(boards[ports[i]]->state().burnCount, 1);
  }
}

// Once every board's status is in, one question names the boards whose reply was understood and
// the image, before any board hears a byte of the update. A board whose reply was not understood
// is skipped whatever the answer; No skips every board; a stop that came with the answer stops
// them before their update instead.
class FirmwareQuestionTest : public AtOnceTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(FirmwareQuestionTest, AskedOnceBeforeAnyBoardIsUpdated) {
  const std::string answer = GetParam();
  std::map<std::string, sim::BoardConfig> configs;
  configs["ttyS0"];
  configs["ttyS1"].typeName = "X9";  // not a reply that is understood
  configs["ttyS2"].typeName = "1R";
  configs["ttyS2"].versionCode = 112;
  AddBoards(configs);
  const std::string path = folder.file("new.eeprom");
  test::WriteBytes(path, test::MakeImage(600));
  RecordingObserver observer(ports.size(), folder);
  observer.confirm = answer != "No";
  size_t receivedWhenAsked = 0;
  observer.onQuestion = [&] {
    for (const auto& [port, board] : boards) receivedWhenAsked += board->state().received.size();
    if (answer == "Stop") world.stop.request(2);
  };

  const std::vector<PortFirmware> results =
      UpdateFirmwareAtOnce(world.env, ports, ReadImage(path), observer);

  EXPECT_EQ(observer.questions,
            std::vector<std::string>{"Update the firmware of 2 boards?\nttyS0: 1Q ver 1.4\n"
                                     "ttyS2: 1R ver 1.12\nImage new.eeprom: 600 bytes, checksum "
                                     "correct."});
  EXPECT_EQ(receivedWhenAsked, 3u * 4u) << "only the probe and the status query came before";
  EXPECT_EQ(results[1].skipped, kStatusNotUnderstoodText);
  EXPECT_FALSE(results[1].result);
  EXPECT_EQ(observer.calls(1).back(), std::string("skipped: ") + kStatusNotUnderstoodText);
  EXPECT_EQ(boards["ttyS1"]->state().received, (std::vector<uint8_t>{'a', '#', 'b', '#'}));
  for (size_t i : {0, 2}) {
    SCOPED_TRACE(ports[i]);
    const bool updated = answer == "Yes";
    EXPECT_EQ(results[i].result.has_value(), updated);
    EXPECT_EQ(boards[ports[i]]->state().burned, updated);
    EXPECT_EQ(results[i].skipped, answer == "No" ? kUpdateDeclinedText : "");
    EXPECT_EQ(results[i].stopped, answer == "Stop");
    if (!updated) {
      EXPECT_EQ(boards[ports[i]]->state().received, (std::vector<uint8_t>{'a', '#', 'b', '#'}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, FirmwareQuestionTest, ::testing::Values("Yes", "No", "Stop"),
                         [](const auto& testCase) { return std::string(testCase.param); });

// With no board to update there is nothing to ask.
TEST_F(UpdateFirmwareAtOnceTest, NoQuestionWithoutABoardToUpdate) {
  std::map<std::string, sim::BoardConfig> configs;
  configs["ttyS0"].typeName = "X9";
  AddBoards(configs);
  const std::string path = folder.file("new.eeprom");
  test::WriteBytes(path, test::MakeImage(60));
  RecordingObserver observer(ports.size(), folder);
  const std::vector<PortFirmware> results =
      UpdateFirmwareAtOnce(world.env, ports, ReadImage(path), observer);
  EXPECT_TRUE(observer.questions.empty());
  EXPECT_EQ(results[0].skipped, kStatusNotUnderstoodText);
}

TEST(RunAtOnce, ResultsInIndexOrderAndExceptionsReachTheCaller) {
  const std::vector<bool> odd = RunAtOnce(9, [](size_t i) { return i % 2 == 1; });
  EXPECT_EQ(odd, (std::vector<bool>{false, true, false, true, false, true, false, true, false}));
  EXPECT_TRUE(RunAtOnce(0, [](size_t) { return 1; }).empty());
  EXPECT_THROW(RunAtOnce(3,
                         [](size_t i) {
                           if (i == 1) throw std::runtime_error("one of them failed");
                           return i;
                         }),
               std::runtime_error);
}

}  // namespace
}  // namespace doraviz

namespace doraviz {
namespace {

// With the check, each board is waited for inside its own worker (the boards restart together:
// bench/ measures that eight cost the boot time once); each one's outcome and the summary tell
// the versions.
TEST_F(UpdateFirmwareAtOnceTest, TheCheckWaitsForEveryBoardAtOnce) {
  using AfterBurn = sim::BoardConfig::AfterBurn;
  std::map<std::string, sim::BoardConfig> configs;
  for (int i = 0; i < 6; ++i) {
    sim::BoardConfig& config = configs["ttyS" + std::to_string(i)];
    config.bootTime = std::chrono::seconds(12);
  }
  configs["ttyS4"].afterBurn = AfterBurn::kOldFirmware;
  configs["ttyS5"].afterBurn = AfterBurn::kNeverBack;
  AddBoards(configs);
  const std::string image = folder.file("new.eeprom");
  test::WriteBytes(image, test::MakeImage(600));
  RecordingObserver observer(ports.size(), folder);

  const std::vector<PortFirmware> results =
      UpdateFirmwareAtOnce(world.env, ports, ReadImage(image), observer, FirmwareCheckTiming{});

  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(ports[i]);
    ASSERT_TRUE(results[i].result && results[i].result->check);
    const FirmwareCheck& check = *results[i].result->check;
    EXPECT_EQ(check.versionBefore, 104);
    EXPECT_EQ(check.outcome, i < 4    ? FirmwareCheckOutcome::kNewVersion
                             : i == 4 ? FirmwareCheckOutcome::kSameVersion
                                      : FirmwareCheckOutcome::kNoAnswer);
  }
  EXPECT_EQ(results[0].result->check->versionAfter, 200);
  EXPECT_EQ(FirmwareCheckSummary(results),
            "4 of 6 boards now run a new version (2.00 on 4 boards; 1 board still runs its old "
            "version 1.04; 1 board did not come back)");
  EXPECT_FALSE(EveryBoardTookNewFirmware(results));
  // Each board was asked only its status after the burn command.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(boards[ports[i]]->state().commands.back(), "b#");
}

TEST_F(UpdateFirmwareAtOnceTest, WithoutTheCheckNoBoardIsAskedAfterItsBurn) {
  std::map<std::string, sim::BoardConfig> configs;
  configs["ttyS0"] = {};
  AddBoards(configs);
  const std::string image = folder.file("new.eeprom");
  test::WriteBytes(image, test::MakeImage(600));
  RecordingObserver observer(ports.size(), folder);
  const std::vector<PortFirmware> results =
      UpdateFirmwareAtOnce(world.env, ports, ReadImage(image), observer);
  ASSERT_TRUE(results[0].result);
  EXPECT_FALSE(results[0].result->check);
  EXPECT_EQ(boards["ttyS0"]->state().commands.back().substr(0, 2), "%h");
  EXPECT_EQ(FirmwareCheckSummary(results),
            "0 of 1 board now runs a new version (1 board was not checked to the end)");
}

}  // namespace
}  // namespace doraviz
