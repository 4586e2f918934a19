// Operations on several ports at the same time, on the in-memory boards: the same results as one
// port after the other, and no program-wide variable touched.
#include <gtest/gtest.h>

#include <map>

#include "app/status_query.h"
#include "discovery/probe_boards.h"
#include "parallel/probe_at_once.h"
#include "parallel/run_at_once.h"
#include "parallel/status_at_once.h"
#include "parallel/upload_at_once.h"
#include "recording_reporter.h"
#include "retrieval/upload.h"
#include "sim_fixture.h"
#include "upload_files.h"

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
  g_foundBoards = {"untouched"};

  std::string expectedLog, log = "before\r\n";
  std::vector<std::string> expectedFound, found{"earlier"};
  ProbeBoards(oneByOne.env, expectedLog, expectedFound);
  std::vector<std::string> ports;
  atOnce.serial.listPorts(ports);
  ProbeBoardsAtOnce(atOnce.serial, ports, log, found);

  EXPECT_EQ(log, "before\r\n" + expectedLog);
  expectedFound.insert(expectedFound.begin(), "earlier");
  EXPECT_EQ(found, expectedFound);
  EXPECT_EQ(expectedFound.size(), 4u);  // COM3, \\.\COM12 and COM7 answered
  EXPECT_EQ(g_foundBoards, std::vector<std::string>{"untouched"});
  for (const std::string& port : ports) EXPECT_FALSE(atOnce.serial.isOpen(port)) << port;
}

TEST(AskBoardStatusAtOnce, EachBoardItsOwnAnswerAndTheCountLeftAlone) {
  SimWorld world;
  sim::BoardConfig twelve;
  twelve.typeName = "1Q";
  twelve.records = sim::MakeRecords(12);
  world.serial.addBoard("ttyS0", twelve);
  sim::BoardConfig framed;
  framed.typeName = "2R";
  framed.framedStatus = true;
  framed.reportedRecordCount = 70000;
  world.serial.addBoard("ttyS1", framed);
  sim::BoardConfig garbage;
  garbage.rawReplies["b#"] = "e";
  world.serial.addBoard("ttyS2", garbage);
  world.serial.addUnopenablePort("ttyS3");
  g_boardRecordCount = 1;

  const std::vector<BoardStatusResult> results =
      AskBoardStatusAtOnce(world.env, {"ttyS0", "ttyS1", "ttyS2", "ttyS3"});

  ASSERT_EQ(results.size(), 4u);
  ASSERT_TRUE(results[0].answer);
  EXPECT_EQ(results[0].answer->line, "1Q:  ver 1.4   12/4000 records");
  EXPECT_EQ(results[0].answer->recordCount(), 12);
  ASSERT_TRUE(results[1].answer);
  EXPECT_EQ(results[1].answer->line, "2R:  ver 1.4   70000/4000 records");
  EXPECT_EQ(results[1].answer->recordCount(), 70000);
  ASSERT_TRUE(results[2].answer);
  EXPECT_FALSE(results[2].answer->status);
  EXPECT_EQ(results[2].answer->line, kFallbackStatusLine);
  EXPECT_EQ(results[2].answer->recordCount(), 0);
  EXPECT_FALSE(results[3].answer);
  EXPECT_NE(results[3].error.find("ttyS3"), std::string::npos) << results[3].error;
  EXPECT_EQ(g_boardRecordCount, 1);
}

// The single-board upload of `config` alone, for the bytes and the messages to compare with.
struct Single {
  std::string file;
  std::vector<RecordingReporter::Message> messages;
  int code = -1;
};
Single UploadAlone(const sim::BoardConfig& config, const std::string& path) {
  SimWorld world;
  world.serial.addBoard("alone", config);
  RecordingReporter reporter;
  Single single;
  if (std::optional<UploadJob> job = PrepareUpload(world.env, "alone", path, 0, reporter))
    single.code = UploadThreadProc(std::move(*job), reporter, world.clock);
  single.file = test::ReadBytes(path).value_or("(none)");
  single.messages = reporter.messages();
  return single;
}

TEST(UploadAtOnce, EveryBoardGetsTheFileItsOwnUploadWrites) {
  std::map<std::string, sim::BoardConfig> configs;
  configs["ttyS0"].records = sim::MakeRecords(300);
  configs["ttyS1"].records = sim::MakeRecords(5, 200);
  configs["ttyS1"].header = "Other,Header";
  configs["ttyS2"].records = sim::MakeRecords(400);
  configs["ttyS2"].hangUpAfterBytesSent = 5000;  // unplugged in the middle of its records
  configs["ttyS3"].rawReplies["d#"] = "%x:";     // no acknowledgement: a silent failure
  SimWorld world;
  for (const auto& [port, config] : configs) world.serial.addBoard(port, config);
  world.serial.addUnopenablePort("held");
  test::ScratchFolder folder;

  const std::vector<std::string> ports = {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "held"};
  std::vector<RecordingReporter> reporters(ports.size());
  std::vector<BoardUpload> uploads;
  std::vector<int> endedWith(ports.size(), -1);
  for (size_t i = 0; i < ports.size(); ++i) {
    BoardUpload upload;
    upload.port = ports[i];
    upload.path = folder.file(ports[i] + ".csv");
    upload.progressHigh = 300;
    upload.reporter = &reporters[i];
    upload.onEnd = [&endedWith, i](const UploadResult& result) { endedWith[i] = result.code; };
    uploads.push_back(upload);
  }

  const std::vector<UploadResult> results = UploadAtOnce(world.env, uploads);

  ASSERT_EQ(results.size(), ports.size());
  for (size_t i = 0; i + 1 < ports.size(); ++i) {
    SCOPED_TRACE(ports[i]);
    const Single alone = UploadAlone(configs[ports[i]], folder.file(ports[i] + "-alone.csv"));
    EXPECT_EQ(results[i].code, alone.code);
    EXPECT_EQ(endedWith[i], alone.code);
    EXPECT_TRUE(test::ReadBytes(uploads[i].path) == alone.file) << "the file differs";
    std::vector<RecordingReporter::Message> messages = reporters[i].messages();
    for (RecordingReporter::Message& m : messages)
      if (size_t at = m.text.find(uploads[i].path); at != std::string::npos)
        m.text.replace(at, uploads[i].path.size(), folder.file(ports[i] + "-alone.csv"));
    EXPECT_EQ(messages, alone.messages);
    EXPECT_FALSE(world.serial.isOpen(ports[i]));
  }
  EXPECT_EQ(results[0].code, 0);
  EXPECT_EQ(results[1].code, 0);
  EXPECT_EQ(results[2].code, 1);  // aborted, what came is kept
  EXPECT_EQ(results[3].code, 1);
  EXPECT_EQ(results[3].failure, "ttyS3: the board did not acknowledge the records command");
  EXPECT_EQ(results[4].code, 1);
  EXPECT_NE(results[4].failure.find("held"), std::string::npos) << results[4].failure;
  EXPECT_FALSE(test::ReadBytes(uploads[4].path));  // no file for a port that never opened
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
