// The record upload against the in-memory board: the whole file's bytes, the messages, the
// progress and the exit code for each way an upload can go.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <functional>
#include <new>
#include <thread>
#include <utility>

#include "core/platform/file_paths.h"
#include "core/platform/output_file.h"
#include "core/retrieval/csv_file.h"
#include "core/retrieval/upload.h"
#include "core/status/status_query.h"
#include "support/recording_reporter.h"
#include "support/sim_fixture.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using test::RecordingReporter;
using test::SimWorld;
using Message = RecordingReporter::Message;

const std::string kPrevious = "previous content";  // in the file before every upload

sim::BoardConfig SmallBoard() {
  sim::BoardConfig config;
  config.header = "Nr,Species";  // the "c#" reply is "%c:Nr,Species#": 14 bytes
  config.records = {"0,a", "1,b", "2,c"};
  return config;
}

struct UploadCase {
  const char* name;
  std::function<void(sim::BoardConfig&)> change;
  std::string file;  // the whole file afterwards
  int exitCode;
  std::vector<Message> messages;  // "{path}" and "{partial}" stand for the two files' paths
  std::vector<int32_t> progress;  // every position set, in order
  std::optional<std::string> partial = std::nullopt;  // the partial file kept beside the file
  std::optional<BoardStatus> board = std::nullopt;    // the status read before the upload
};

class UploadTest : public ::testing::TestWithParam<UploadCase> {};

std::string WithPath(std::string text, const std::string& path) {
  for (const auto& [name, value] :
       {std::pair<std::string, std::string>{"{path}", path}, {"{partial}", PartialFileName(path)}})
    for (size_t at; (at = text.find(name)) != std::string::npos;)
      text.replace(at, name.size(), value);
  return text;
}

BoardStatus Status(int32_t count, int32_t capacity) {
  return BoardStatus{"1Q", 104, count, capacity};
}

TEST_P(UploadTest, WritesTheFile) {
  const UploadCase& c = GetParam();
  SimWorld world;
  test::ScratchFolder folder;
  sim::BoardConfig config = SmallBoard();
  c.change(config);
  world.serial.addBoard("ttyS0", config);
  const std::string path = folder.file("records.csv");
  test::WriteBytes(path, kPrevious);
  RecordingReporter reporter;

  std::optional<UploadJob> job = PrepareUpload(world.env, "ttyS0", path, 3, reporter);
  ASSERT_TRUE(job);
  job->board = c.board;
  EXPECT_EQ(UploadThreadProc(std::move(*job), reporter, world.clock), c.exitCode);

  EXPECT_EQ(test::ReadBytes(path), c.file);
  EXPECT_EQ(test::ReadBytes(PartialFileName(path)), c.partial);
  std::vector<Message> expected;
  for (const Message& m : c.messages)
    expected.push_back({m.caption, WithPath(m.text, path), m.kind});
  EXPECT_EQ(reporter.messages(), expected);
  EXPECT_EQ(reporter.positions(), c.progress);
  EXPECT_FALSE(world.serial.isOpen("ttyS0"));
}

const std::string kHeaderLine = "Nr,Species\r";  // ends in a bare CR
const std::string kRecordBytes = "0,a\r\r\n1,b\r\r\n2,c\r\r\n";
const Message kThreeUploaded{"Upload complete", "3 records uploaded to {path}",
                             MessageKind::Success};
constexpr size_t kHeaderReply = 14;
constexpr size_t kAck = 3;

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadTest,
    ::testing::Values(
        // "%d:" comes in one burst with the records; the number after the next-to-last CR is the
        // last one taken, since only LF follows the last CR.
        UploadCase{"AckInOneBurstWithTheRecords",
                   [](auto&) {},
                   kHeaderLine + kRecordBytes,
                   0,
                   {kThreeUploaded},
                   {0, 3, 0}},
        UploadCase{"HeaderOfThreeBytes",
                   [](auto& c) { c.rawReplies["c#"] = "%c#"; },
                   kRecordBytes,
                   0,
                   {kThreeUploaded},
                   {0, 3, 0}},
        UploadCase{"HeaderOfTwoBytesWithoutHash",
                   [](auto& c) { c.rawReplies["c#"] = "%c"; },
                   kRecordBytes,
                   0,
                   {kThreeUploaded},
                   {0, 3, 0}},
        UploadCase{"EmptyHeader",
                   [](auto& c) { c.header = ""; },
                   "\r" + kRecordBytes,
                   0,
                   {kThreeUploaded},
                   {0, 3, 0}},
        UploadCase{"HashThenCrDropsTheCr",
                   [](auto& c) { c.headerSuffix = "\r"; },
                   kHeaderLine + kRecordBytes,
                   0,
                   {kThreeUploaded},
                   {0, 3, 0}},
        // The header text comes a second after the three bytes: the further reads store it
        // behind them and find its '#'.
        UploadCase{"HeaderTextAfterAPause",
                   [](auto& c) { c.headerTextPause = std::chrono::seconds(1); },
                   kHeaderLine + kRecordBytes,
                   0,
                   {kThreeUploaded},
                   {0, 3, 0}},
        UploadCase{"NoHashAfter201Reads",
                   [](auto& c) { c.rawReplies["c#"] = "%c:Nr,Species\nno end"; },
                   "Nr,Species\r\nno end\r" + kRecordBytes,
                   0,
                   {kThreeUploaded},
                   {0, 3, 0}},
        // A reply that fills the 256-byte buffer without a '#' is taken as it stands, and the
        // upload goes on.
        UploadCase{"HeaderFillsTheBufferWithoutHash",
                   [](auto& c) { c.rawReplies["c#"] = "%c:" + std::string(253, 'h'); },
                   std::string(253, 'h') + "\r" + kRecordBytes,
                   0,
                   {kThreeUploaded},
                   {0, 3, 0}},
        // A board that does not send its records leaves the file as it was: a header line alone
        // is no records file.
        UploadCase{
            "AckTooShort", [](auto& c) { c.rawReplies["d#"] = "%d"; }, kPrevious, 1, {}, {0}},
        UploadCase{"AckWrongByte",
                   [](auto& c) { c.rawReplies["d#"] = "%D:0,a\r\n"; },
                   kPrevious,
                   1,
                   {},
                   {0}},
        // The record number stays 0, so the message counts one record.
        UploadCase{"NoRecords",
                   [](auto& c) { c.records.clear(); },
                   kHeaderLine,
                   0,
                   {{"Upload complete", "1 records uploaded to {path}", MessageKind::Success}},
                   {0, 0}},
        UploadCase{"LfAndCrInRecords",
                   [](auto& c) {
                     c.records = {"0,a\nb", "1,c\rd"};
                   },
                   kHeaderLine + "0,a\r\nb\r\r\n1,c\rd\r\r\n",
                   0,
                   {{"Upload complete", "2 records uploaded to {path}", MessageKind::Success}},
                   {0, 2, 0}},
        // The record text ends at the first zero byte the board sends.
        UploadCase{"ZeroByteEndsTheRecordText",
                   [](auto& c) {
                     c.records = {"0,a", std::string("1,b\0c", 5), "2,c"};
                   },
                   kHeaderLine + "0,a\r\r\n1,b",
                   0,
                   {{"Upload complete", "1 records uploaded to {path}", MessageKind::Success}},
                   {0, 0}},
        // Bursts of 8 bytes, 300 ms apart: the first read takes "10,aa\r\n11,bb\r\n12" (only
        // three bytes after its last CR, so 11 is taken), the second ",cc\r\n".
        UploadCase{"LastCrFollowedByFewerThanFiveBytes",
                   [](auto& c) {
                     c.records = {"10,aa", "11,bb", "12,cc"};
                     c.recordBurstBytes = 8;
                     c.recordBurstPause = std::chrono::milliseconds(300);
                   },
                   kHeaderLine + "10,aa\r\r\n11,bb\r\r\n12,cc\r\r\n",
                   0,
                   {{"Upload complete", "13 records uploaded to {path}", MessageKind::Success}},
                   {0, 12, 13, 0}},
        // Unplugged in the middle of record 2: the file keeps its old records, and every byte
        // received is kept in the partial file beside it.
        UploadCase{"LinkLostMidData",
                   [](auto& c) {
                     c.hangUpAfterBytesSent =
                         kHeaderReply + kAck + std::string("0,a\r\n1,b\r\n2,").size();
                   },
                   kPrevious,
                   1,
                   {{"Upload aborted",
                     "The upload ended after 2 records: the link was lost (board unplugged?); "
                     "{path} was left as it was; the records received are in {partial}",
                     MessageKind::Failure}},
                   {0, 2},
                   kHeaderLine + "0,a\r\r\n1,b\r\r\n2,"},
        // The status reported more records than came before the board fell silent (another
        // program on the port took some): not complete.
        UploadCase{"FewerRecordsThanTheStatusReported",
                   [](auto&) {},
                   kPrevious,
                   1,
                   {{"Upload aborted",
                     "The upload ended after 3 records: the board holds 5 records and 3 came; "
                     "{path} was left as it was; the records received are in {partial}",
                     MessageKind::Failure}},
                   {0, 3},
                   kHeaderLine + kRecordBytes,
                   Status(5, 4000)},
        UploadCase{"AsManyRecordsAsTheStatusReported",
                   [](auto&) {},
                   kHeaderLine + kRecordBytes,
                   0,
                   {kThreeUploaded},
                   {0, 3, 0},
                   std::nullopt,
                   Status(3, 4000)},
        // A count of 0 is a rejected reply or an empty board: nothing to compare with.
        UploadCase{"StatusCountOfZeroIsNotCompared",
                   [](auto&) {},
                   kHeaderLine + kRecordBytes,
                   0,
                   {kThreeUploaded},
                   {0, 3, 0},
                   std::nullopt,
                   Status(0, 0)},
        // Record numbers past what the board can hold: a board that does not fall silent.
        UploadCase{"RecordNumbersPastTheCapacity",
                   [](auto&) {},
                   kPrevious,
                   1,
                   {{"Upload aborted",
                     "The upload ended after 3 records: the board sent more records than its "
                     "capacity of 2 (a board that does not fall silent); {path} was left as it "
                     "was; the records received are in {partial}",
                     MessageKind::Failure}},
                   {0, 3},
                   kHeaderLine + kRecordBytes,
                   Status(2, 2)},
        // Lost before the header ended: the file is not touched.
        UploadCase{
            "LinkLostInHeader", [](auto& c) { c.hangUpAfterBytesSent = 5; }, kPrevious, 1, {}, {0}},
        // Nothing came that could be kept: an existing file is not emptied.
        UploadCase{"SilentBoardLeavesTheFileAsItWas",
                   [](auto& c) {
                     c.silentTo = {"c#", "d#"};
                   },
                   kPrevious,
                   1,
                   {},
                   {0}},
        UploadCase{"NoHeaderLineAndNoAckLeaveTheFileAsItWas",
                   [](auto& c) {
                     c.rawReplies["c#"] = "%c#";
                     c.silentTo = {"d#"};
                   },
                   kPrevious,
                   1,
                   {},
                   {0}},
        // Zero bytes, then bytes without a record number, past what a full board sends: ended
        // all the same, and with no record text nothing is kept.
        UploadCase{"BabbleWithoutRecordNumbersPastTheCapacity",
                   [](auto& c) { c.records = {std::string(1, '\0') + std::string(5000, 'x')}; },
                   kPrevious,
                   1,
                   {{"Upload aborted",
                     "The upload ended after 0 records: the board sent more records than its "
                     "capacity of 2 (a board that does not fall silent); {path} was left as it "
                     "was; no record was received",
                     MessageKind::Failure}},
                   {0},
                   std::nullopt,
                   Status(2, 2)},
        UploadCase{"LinkLostInAck",
                   [](auto& c) { c.hangUpAfterBytesSent = kHeaderReply + 2; },
                   kPrevious,
                   1,
                   {},
                   {0}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Upload, FileThatCannotBeCreatedIsReportedAndNoRecordsAreAskedFor) {
  SimWorld world;
  test::ScratchFolder folder;
  sim::BoardModel& board = world.serial.addBoard("ttyS0", SmallBoard());
  RecordingReporter reporter;
  std::optional<UploadJob> job =
      PrepareUpload(world.env, "ttyS0", folder.file("missing/records.csv"), 3, reporter);
  ASSERT_TRUE(job);
  EXPECT_EQ(UploadThreadProc(std::move(*job), reporter, world.clock), 1);
  EXPECT_EQ(reporter.messages(),
            (std::vector<Message>{
                {"File Open Error", "Unable to create output file", MessageKind::Failure}}));
  EXPECT_EQ(board.state().commands, (std::vector<std::string>{"c#"}));
  EXPECT_FALSE(world.serial.isOpen("ttyS0"));
}

// The path is judged before any port is opened: a path that does not fit the single-byte file
// calls is refused with a message naming the problem, never cut short.
TEST(Upload, PathTooLongIsRefusedBeforeThePortIsOpened) {
  SimWorld world;
  test::ScratchFolder folder;
  world.serial.addBoard("ttyS0", SmallBoard());
  const std::string dir = folder.path() + "/";
  for (size_t length : {kMaxUploadPathBytes, kMaxUploadPathBytes + 1}) {
    SCOPED_TRACE(length);
    const std::string path = dir + std::string(length - dir.size() - 4, 'r') + ".csv";
    ASSERT_EQ(path.size(), length);
    RecordingReporter reporter;
    std::optional<UploadJob> job = PrepareUpload(world.env, "ttyS0", path, 3, reporter);
    if (length <= kMaxUploadPathBytes) {
      EXPECT_TRUE(job);
      EXPECT_TRUE(reporter.messages().empty());
      continue;
    }
    EXPECT_FALSE(job);
    ASSERT_EQ(reporter.messages().size(), 1u);
    EXPECT_EQ(reporter.messages()[0].caption, "File Open Error");
    EXPECT_NE(reporter.messages()[0].text.find("too long (255 bytes; at most 254)"),
              std::string::npos);
    EXPECT_FALSE(test::ReadBytes(path));
  }
  EXPECT_EQ(world.serial.openCount("ttyS0"), 1);  // only for the path that fits
}

TEST(Upload, NonAsciiFolderIsUsedAsItIs) {
  SimWorld world;
  test::ScratchFolder folder;
  world.serial.addBoard("ttyS0", SmallBoard());
  ASSERT_TRUE(std::filesystem::create_directory(test::Utf8Path(folder.path() + "/Mesures d'été")));
  const std::string path = folder.path() + "/Mesures d'été/relevé.csv";
  RecordingReporter reporter;
  std::optional<UploadJob> job = PrepareUpload(world.env, "ttyS0", path, 3, reporter);
  ASSERT_TRUE(job);
  EXPECT_EQ(UploadThreadProc(std::move(*job), reporter, world.clock), 0);
  EXPECT_EQ(test::ReadBytes(path), kHeaderLine + kRecordBytes);
  EXPECT_EQ(reporter.messages(),
            (std::vector<Message>{
                {"Upload complete", "3 records uploaded to " + path, MessageKind::Success}}));
}

// A program started while an upload runs does not inherit the records file: close-on-exec on
// POSIX, a handle that is not inheritable on Windows.
TEST(Upload, RecordsFileIsNotInherited) {
  test::ScratchFolder folder;
  std::FILE* file = CreateFileForWriting(folder.file("records.csv"));
  ASSERT_NE(file, nullptr);
#if defined(_WIN32)
  DWORD flags = 0;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  ASSERT_NE(GetHandleInformation(handle, &flags), 0);
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
#else
  EXPECT_NE(fcntl(fileno(file), F_GETFD) & FD_CLOEXEC, 0);
#endif
  std::fclose(file);
}

TEST(Upload, ProgressRangeIsTheWholeRecordCount) {
  SimWorld world;
  world.serial.addBoard("ttyS0", SmallBoard());
  RecordingReporter reporter;
  ASSERT_TRUE(PrepareUpload(world.env, "ttyS0", "/nonexistent/x.csv", 70000, reporter));
  EXPECT_EQ(reporter.range(), (std::pair<int32_t, int32_t>{0, 70000}));
}

TEST(Upload, PortThatCannotBeOpenedShowsNothing) {
  SimWorld world;
  world.serial.addUnopenablePort("ttyS0");
  RecordingReporter reporter;
  std::string error;
  EXPECT_FALSE(PrepareUpload(world.env, "ttyS0", "/tmp/x.csv", 3, reporter, &error));
  EXPECT_TRUE(reporter.messages().empty());
  EXPECT_TRUE(reporter.positions().empty());
  EXPECT_NE(error.find("ttyS0"), std::string::npos);
}

// A board whose 100 records come in bursts of 500 bytes, 50 ms apart, so that the upload takes
// them in many chunks, a file holding kPrevious to upload them into, and the upload, prepared.
class ChunkedUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::BoardConfig config = SmallBoard();
    config.records = sim::MakeRecords(100);
    config.recordBurstBytes = 500;
    config.recordBurstPause = std::chrono::milliseconds(50);
    world.serial.addBoard("ttyS0", config);
    test::WriteBytes(path, kPrevious);
    std::string sent;
    for (const std::string& record : config.records) sent += record + "\r\n";
    whole = kHeaderLine + test::TextModeBytes(sent);
    job = PrepareUpload(world.env, "ttyS0", path, 100, reporter);
    ASSERT_TRUE(job);
  }

  SimWorld world;
  test::ScratchFolder folder;
  const std::string path = folder.file("records.csv");
  std::string whole;           // the file once every record came
  RecordingReporter reporter;  // the upload's messages
  std::optional<UploadJob> job;
};

// The records go to the partial file beside the target as they come; the target keeps its old
// content until the upload ends, so a process killed on the way loses neither.
TEST_F(ChunkedUpload, RecordsReachThePartialFileAsTheyComeAndTheFileOnlyAtTheEnd) {
  std::vector<size_t> partSizes;
  // Looked at after each chunk, where the progress moves.
  class Watcher final : public Reporter {
   public:
    explicit Watcher(std::function<void()> look) : look_(std::move(look)) {}
    void showMessage(MessageKind, const std::string&, const std::string&) override {}
    void setProgressPosition(int32_t position) override {
      if (position > 0) look_();  // 0 comes once the upload has ended
    }

   private:
    std::function<void()> look_;
  } watcher([&] {
    EXPECT_EQ(test::ReadBytes(path), kPrevious);
    std::optional<std::string> part = test::ReadBytes(PartialFileName(path));
    ASSERT_TRUE(part);
    EXPECT_EQ(*part, whole.substr(0, part->size()));
    partSizes.push_back(part->size());
  });
  EXPECT_EQ(UploadThreadProc(std::move(*job), watcher, world.clock), 0);

  EXPECT_EQ(test::ReadBytes(path), whole);
  EXPECT_FALSE(test::ReadBytes(PartialFileName(path)));
  ASSERT_GT(partSizes.size(), 3u);
  EXPECT_TRUE(std::is_sorted(partSizes.begin(), partSizes.end()));
  EXPECT_GT(partSizes.back(), kHeaderLine.size() + 1000);
}

// Memory runs out while the records come (here where the progress moves): the upload stops with
// its message, the file keeps its old records, and the records received so far are kept beside
// it.
TEST_F(ChunkedUpload, OutOfMemoryStopsWithTheRecordsSoFarInTheFile) {
  class OutOfMemory final : public Reporter {
   public:
    explicit OutOfMemory(Reporter& messages) : messages_(messages) {}
    void showMessage(MessageKind kind, const std::string& text,
                     const std::string& caption) override {
      messages_.showMessage(kind, text, caption);
    }
    void setProgressPosition(int32_t) override { throw std::bad_alloc(); }

   private:
    Reporter& messages_;
  } outOfMemory(reporter);
  EXPECT_EQ(UploadThreadProc(std::move(*job), outOfMemory, world.clock), 1);

  EXPECT_EQ(reporter.messages(),
            (std::vector<Message>{{"Upload aborted",
                                   "Memory allocation error; " + path +
                                       " was left as it was; the records received are in " +
                                       PartialFileName(path),
                                   MessageKind::Failure}}));
  EXPECT_EQ(test::ReadBytes(path), kPrevious);
  std::optional<std::string> file = test::ReadBytes(PartialFileName(path));
  ASSERT_TRUE(file);
  EXPECT_GT(file->size(), kHeaderLine.size());
  EXPECT_LT(file->size(), whole.size());
  EXPECT_EQ(*file, whole.substr(0, file->size()));
  EXPECT_FALSE(world.serial.isOpen("ttyS0"));
}

// Two uploads into the same existing file: the second, started while the first writes its
// records, is refused before it asks its board for them, and the first finishes whole. The
// second board is a world of its own, so the first board's clock stands still meanwhile.
TEST(Upload, SecondUploadIntoTheSameFileIsRefusedAndTheFirstFinishesWhole) {
  SimWorld world, secondWorld;
  test::ScratchFolder folder;
  sim::BoardConfig config = SmallBoard();
  config.records = sim::MakeRecords(300);
  world.serial.addBoard("ttyS0", config);
  sim::BoardModel& secondBoard = secondWorld.serial.addBoard("ttyS1", SmallBoard());
  const std::string path = folder.file("records.csv");
  test::WriteBytes(path, kPrevious);

  RecordingReporter secondReporter;
  std::string secondFailure;
  int secondCode = -1;
  class SecondOnce final : public Reporter {
   public:
    explicit SecondOnce(std::function<void()> start) : start_(std::move(start)) {}
    void showMessage(MessageKind, const std::string&, const std::string&) override {}
    void setProgressPosition(int32_t position) override {
      if (position > 0 && start_) std::exchange(start_, nullptr)();
    }

   private:
    std::function<void()> start_;
  } first([&] {
    std::optional<UploadJob> job = PrepareUpload(secondWorld.env, "ttyS1", path, 3, secondReporter);
    ASSERT_TRUE(job);
    secondCode =
        UploadThreadProc(std::move(*job), secondReporter, secondWorld.clock, &secondFailure);
  });
  std::optional<UploadJob> job = PrepareUpload(world.env, "ttyS0", path, 300, first);
  ASSERT_TRUE(job);
  EXPECT_EQ(UploadThreadProc(std::move(*job), first, world.clock), 0);

  EXPECT_EQ(secondCode, 1);
  EXPECT_EQ(secondReporter.messages(),
            (std::vector<Message>{
                {"File Open Error", "Unable to create output file", MessageKind::Failure}}));
  EXPECT_EQ(secondFailure, path + " is being written by another upload");
  EXPECT_EQ(secondBoard.state().commands, (std::vector<std::string>{"c#"}));
  std::string sent;
  for (const std::string& record : config.records) sent += record + "\r\n";
  EXPECT_EQ(test::ReadBytes(path), kHeaderLine + test::TextModeBytes(sent));
  EXPECT_FALSE(test::ReadBytes(PartialFileName(path)));
}

// A folder can never take the records: refused before the port is opened, so the board is never
// asked for anything and nothing is written into the folder.
TEST(Upload, FolderIsRefusedBeforeThePortOpens) {
  SimWorld world;
  test::ScratchFolder folder;
  sim::BoardModel& board = world.serial.addBoard("ttyS0", SmallBoard());
  const std::string path = folder.file("records.csv");
  std::filesystem::create_directories(path + "/inside");
  RecordingReporter reporter;
  std::string error;
  EXPECT_FALSE(PrepareUpload(world.env, "ttyS0", path, 3, reporter, &error));
  EXPECT_EQ(reporter.messages(),
            (std::vector<Message>{
                {"File Open Error", "Unable to create output file", MessageKind::Failure}}));
  EXPECT_EQ(world.serial.openCount("ttyS0"), 0);
  EXPECT_TRUE(board.state().received.empty());
  EXPECT_FALSE(test::ReadBytes(PartialFileName(path)));
  EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
}

#if !defined(_WIN32)
// A file system of a few kilobytes, mounted for the test when the system allows it (Linux only).
class TinyFileSystem {
 public:
  explicit TinyFileSystem(const std::string& dir, const char* size) : dir_(dir) {
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~TinyFileSystem() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  TinyFileSystem(const TinyFileSystem&) = delete;
  TinyFileSystem& operator=(const TinyFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// The disk fills up part way: the upload says so, the old file keeps its content, and the
// partial file holds what fitted, never announced as complete.
TEST(Upload, FullDiskKeepsTheOldFileAndIsReported) {
  test::ScratchFolder folder;
  const std::string disk = folder.file("disk");
  std::filesystem::create_directories(disk);
  TinyFileSystem tiny(disk, "16k");
  if (!tiny.mounted()) GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  SimWorld world;
  sim::BoardConfig config = SmallBoard();
  config.records = sim::MakeRecords(2000);  // some 60 kB
  world.serial.addBoard("ttyS0", config);
  const std::string path = disk + "/records.csv";
  test::WriteBytes(path, kPrevious);
  RecordingReporter reporter;
  std::optional<UploadJob> job = PrepareUpload(world.env, "ttyS0", path, 2000, reporter);
  ASSERT_TRUE(job);
  EXPECT_EQ(UploadThreadProc(std::move(*job), reporter, world.clock), 1);

  EXPECT_EQ(reporter.messages(),
            (std::vector<Message>{{"Upload aborted",
                                   "Unable to write output file " + path +
                                       "; what could be saved is in " + PartialFileName(path),
                                   MessageKind::Failure}}));
  EXPECT_EQ(test::ReadBytes(path), kPrevious);
  std::string sent;
  for (const std::string& record : config.records) sent += record + "\r\n";
  const std::string whole = kHeaderLine + test::TextModeBytes(sent);
  const std::optional<std::string> part = test::ReadBytes(PartialFileName(path));
  ASSERT_TRUE(part);
  EXPECT_LT(part->size(), whole.size());
  EXPECT_EQ(*part, whole.substr(0, part->size()));
}

// Leaves this process no file descriptor to open once lower() is called: the limit becomes the
// lowest free one. Put back as it was at the end.
class OutOfDescriptors {
 public:
  OutOfDescriptors() { getrlimit(RLIMIT_NOFILE, &was_); }
  ~OutOfDescriptors() { restore(); }
  OutOfDescriptors(const OutOfDescriptors&) = delete;
  OutOfDescriptors& operator=(const OutOfDescriptors&) = delete;
  void lower() {
    if (lowered_) return;
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowestFree < 0) return;
    ::close(lowestFree);
    rlimit now = was_;
    now.rlim_cur = static_cast<rlim_t>(lowestFree);
    lowered_ = setrlimit(RLIMIT_NOFILE, &now) == 0;
  }
  void restore() {
    if (lowered_) setrlimit(RLIMIT_NOFILE, &was_);
    lowered_ = false;
  }
  bool lowered() const { return lowered_; }

 private:
  rlimit was_{};
  bool lowered_ = false;
};

// A reporter that runs out of file descriptors at the first record number, once the file is open.
class RunsOutOfDescriptors final : public Reporter {
 public:
  RunsOutOfDescriptors(Reporter& recording, OutOfDescriptors& limit)
      : recording_(recording), limit_(limit) {}
  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    recording_.showMessage(kind, text, caption);
  }
  void setProgressPosition(int32_t position) override {
    limit_.lower();
    recording_.setProgressPosition(position);
  }

 private:
  Reporter& recording_;
  OutOfDescriptors& limit_;
};

// Out of file descriptors in the middle of the records (too many boards at once): the file takes
// its name as always and is written, though its folder can then not be opened to be flushed.
TEST(Upload, FileThatTookItsNameIsWrittenWhenItsFolderCannotBeFlushed) {
  SimWorld world;
  sim::BoardConfig config = SmallBoard();
  config.records = sim::MakeRecords(50);
  world.serial.addBoard("ttyS0", config);
  test::ScratchFolder folder;
  const std::string path = folder.file("records.csv");
  test::WriteBytes(path, kPrevious);
  RecordingReporter recording;
  std::optional<UploadJob> job = PrepareUpload(world.env, "ttyS0", path, 50, recording);
  ASSERT_TRUE(job);
  OutOfDescriptors limit;
  RunsOutOfDescriptors reporter(recording, limit);

  const int code = UploadThreadProc(std::move(*job), reporter, world.clock);
  const int opened = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int openError = errno;
  if (opened >= 0) ::close(opened);
  ASSERT_TRUE(limit.lowered());
  limit.restore();  // the descriptors back before the files are read
  EXPECT_EQ(openError, EMFILE) << "the folder could be opened: the flush was not kept from it";

  EXPECT_EQ(code, 0);
  EXPECT_EQ(recording.messages(),
            (std::vector<Message>{
                {"Upload complete", "50 records uploaded to " + path, MessageKind::Success}}));
  std::string sent;
  for (const std::string& record : config.records) sent += record + "\r\n";
  EXPECT_EQ(test::ReadBytes(path), kHeaderLine + test::TextModeBytes(sent));
  EXPECT_FALSE(test::ReadBytes(PartialFileName(path)));
}
#endif

// Two uploads from two ports at once, as two workers: each writes its own file and reports its
// own path.
TEST(Upload, TwoWorkersAtOnceEachWriteTheirOwnFile) {
  SimWorld world;
  test::ScratchFolder folder;
  sim::BoardConfig first = SmallBoard();
  first.records = sim::MakeRecords(300);
  sim::BoardConfig second = SmallBoard();
  second.header = "Second";
  second.records = sim::MakeRecords(200);
  world.serial.addBoard("ttyS0", first);
  world.serial.addBoard("ttyS1", second);

  struct Run {
    std::string port, path;
    RecordingReporter reporter{};
    int code = -1;
  };
  Run runs[2];
  runs[0].port = "ttyS0";
  runs[0].path = folder.file("a.csv");
  runs[1].port = "ttyS1";
  runs[1].path = folder.file("b.csv");
  std::vector<std::thread> workers;
  for (Run& run : runs) {
    auto job = PrepareUpload(world.env, run.port, run.path, 300, run.reporter);
    ASSERT_TRUE(job);
    workers.emplace_back([&run, &world, job = std::move(*job)]() mutable {
      run.code = UploadThreadProc(std::move(job), run.reporter, world.clock);
    });
  }
  for (std::thread& worker : workers) worker.join();

  std::string firstText, secondText;
  for (const std::string& r : first.records) firstText += r + "\r\n";
  for (const std::string& r : second.records) secondText += r + "\r\n";
  EXPECT_EQ(test::ReadBytes(runs[0].path), kHeaderLine + test::TextModeBytes(firstText));
  EXPECT_EQ(test::ReadBytes(runs[1].path), "Second\r" + test::TextModeBytes(secondText));
  EXPECT_EQ(runs[0].code, 0);
  EXPECT_EQ(runs[1].code, 0);
  EXPECT_EQ(runs[0].reporter.messages(),
            (std::vector<Message>{{"Upload complete", "300 records uploaded to " + runs[0].path,
                                   MessageKind::Success}}));
  EXPECT_EQ(runs[1].reporter.messages(),
            (std::vector<Message>{{"Upload complete", "200 records uploaded to " + runs[1].path,
                                   MessageKind::Success}}));
}

}  // namespace
}  // namespace doraviz
