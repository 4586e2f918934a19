// The trace file of doraviz-cli firmware and firmware-all, against board-sim on a pseudo-terminal:
// written only into a regular file, and kept as the records file is kept. Run by root, as a lab
// machine's cron job runs it, it does nothing another user planted for it in a folder both may
// write to: no link of theirs is followed (one to nothing included, which would make a file where
// it points), no file of theirs written, and no FIFO or device holds or takes the trace. Refused,
// it is refused before the board hears a byte. The names firmware-all picks are new files, never
// something already standing at the name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/firmware/firmware_update.h"
#include "core/platform/file_paths.h"
#include "core/retrieval/records_file_name.h"
#include "support/firmware_image.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"
#include "support/write_targets.h"
#include "trace_text.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::FifoReader;
using test::Finished;
using test::ReadBytes;
using test::RunCli;
using test::ScratchFolder;
using test::SharedFolder;
using test::StatOf;
using test::Target;
using test::WriteBytes;

const std::string kPrevious = "previous content";

// The unprivileged user that plants things for root to meet.
constexpr uid_t kOtherUser = 65534;

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// What another user plants: given to them when the test runs as root.
void OwnedByTheOtherUser(const std::string& path) {
  if (geteuid() == 0) {
    EXPECT_EQ(lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
  }
}

struct TraceCase {
  const char* name;
  std::function<Target(const std::string& dir)> make;
};
void PrintTo(const TraceCase& c, std::ostream* os) {
  *os << c.name;
}

// The update with its check after the burn, made quick: board-sim boots at once.
const std::string kDone = std::string(kFirmwareCaption) + ": " + kFirmwareDownloadedText +
                          "\nFirmware Check: now runs version 2.00 (was 1.04)\n";

void ExpectTraced(const Finished& run, const std::string& file) {
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, kDone);
  EXPECT_TRUE(test::OpensWithTheDownloadCommand(ReadBytes(file).value_or(""))) << file;
}

// Refused before the transfer with one line that gives the cause.
void ExpectRefused(const Finished& run, const std::string& path, const std::string& cause) {
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, path + ": the trace file cannot be created: " + cause + "\n");
}

const std::string kNotFollowed =
    " is another user's symbolic link in a folder anyone may write to; it is not followed";

const TraceCase kTraces[] = {
    {"NewFile",
     [](const std::string& dir) {
       const std::string path = dir + "/link.trace";
       return Target{path, [path](const Finished& run) { ExpectTraced(run, path); }};
     }},
    {"OldTraceIsReplaced",
     [](const std::string& dir) {
       const std::string path = dir + "/link.trace";
       WriteBytes(path, kPrevious);
       return Target{path, [path](const Finished& run) {
                       ExpectTraced(run, path);
                       EXPECT_EQ(ReadBytes(path)->find(kPrevious), std::string::npos);
                     }};
     }},
    {"OwnLinkIsFollowed",
     [](const std::string& dir) {
       mkdir((dir + "/kept").c_str(), 0755);
       const std::string file = dir + "/kept/link.trace", link = dir + "/latest.trace";
       WriteBytes(file, kPrevious);
       EXPECT_EQ(symlink("kept/link.trace", link.c_str()), 0);
       return Target{link, [file, link](const Finished& run) {
                       ExpectTraced(run, file);
                       EXPECT_TRUE(S_ISLNK(StatOf(link, false).st_mode));
                     }};
     }},
    {"FifoWithoutAReaderIsRefusedAtOnce",
     [](const std::string& dir) {
       const std::string path = dir + "/link.trace";
       EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
       return Target{path, [path](const Finished& run) {
                       ExpectRefused(run, path, "it is not a regular file");
                       EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
                     }};
     }},
    {"FifoWithAReaderIsRefused",
     [](const std::string& dir) {
       const std::string path = dir + "/link.trace";
       EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
       auto reader = std::make_shared<FifoReader>(path);
       return Target{path,
                     [path, reader](const Finished& run) {
                       ExpectRefused(run, path, "it is not a regular file");
                       EXPECT_EQ(reader->bytes(), "");
                     },
                     reader};
     }},
    {"DeviceIsRefused",
     [](const std::string&) {
       return Target{"/dev/null", [](const Finished& run) {
                       ExpectRefused(run, "/dev/null", "it is not a regular file");
                     }};
     }},
    {"FolderIsRefused",
     [](const std::string& dir) {
       const std::string path = dir + "/link.trace";
       mkdir(path.c_str(), 0755);
       return Target{path, [path](const Finished& run) {
                       ExpectRefused(run, path, "it is a folder");
                       EXPECT_TRUE(S_ISDIR(StatOf(path).st_mode));
                     }};
     }},
    // What another user plants for root, in a folder both may write to.
    {"AnotherUsersLinkInASharedFolderIsNotFollowed",
     [](const std::string& dir) {
       if (geteuid() != 0) return Target::Skipped("planting another user's link needs root");
       const std::string victim = dir + "/private", link = SharedFolder(dir) + "/t.trace";
       WriteBytes(victim, kPrevious);
       chmod(victim.c_str(), 0600);
       EXPECT_EQ(symlink(victim.c_str(), link.c_str()), 0);
       OwnedByTheOtherUser(link);
       return Target{link, [link, victim](const Finished& run) {
                       ExpectRefused(run, link, link + kNotFollowed);
                       EXPECT_EQ(ReadBytes(victim), kPrevious);
                       EXPECT_EQ(StatOf(victim).st_mode & 07777, 0600u);
                     }};
     }},
    {"AnotherUsersLinkToNothingMakesNoFileWhereItPoints",
     [](const std::string& dir) {
       if (geteuid() != 0) return Target::Skipped("planting another user's link needs root");
       const std::string victim = dir + "/made-by-root", link = SharedFolder(dir) + "/t.trace";
       EXPECT_EQ(symlink(victim.c_str(), link.c_str()), 0);
       OwnedByTheOtherUser(link);
       return Target{link, [link, victim](const Finished& run) {
                       ExpectRefused(run, link, link + kNotFollowed);
                       EXPECT_FALSE(Exists(victim)) << "a file was made where the link points";
                     }};
     }},
    {"AnotherUsersFileInASharedFolderIsNotWritten",
     [](const std::string& dir) {
       if (geteuid() != 0) return Target::Skipped("planting another user's file needs root");
       const std::string path = SharedFolder(dir) + "/t.trace";
       WriteBytes(path, kPrevious);
       chmod(path.c_str(), 0666);
       OwnedByTheOtherUser(path);
       return Target{path, [path](const Finished& run) {
                       ExpectRefused(run, path,
                                     path +
                                         " is another user's file in a folder anyone may write to; "
                                         "it is not written");
                       EXPECT_EQ(ReadBytes(path), kPrevious);
                     }};
     }},
};

class TraceTargetTest : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceTargetTest, WrittenOnlyIntoARegularFileOfItsOwn) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  const std::string received = runtime.path() + "/received.bin";
  WriteBytes(image, test::MakeImage(300));
  BoardSimProcess board(runtime.path(), {"--dump-received", received});
  ASSERT_TRUE(board.started());
  Target target = GetParam().make(runtime.path());
  if (!target.skip.empty()) GTEST_SKIP() << target.skip;

  Finished run = RunCli(runtime.path(), {"firmware", board.link(), image, "--trace", target.path,
                                         "--check-first", "100", "--check-limit", "3000"});
  target.check(run);
  EXPECT_EQ(board.terminate(), 0);
  if (run.exitCode != 0) {
    EXPECT_EQ(ReadBytes(received), "") << "the board heard the refused run";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TraceTargetTest, ::testing::ValuesIn(kTraces),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// firmware-all names each board's trace itself, from the time, so another user can foresee the
// names: whatever they put at them first (a link to a private file, a link to nothing, a FIFO) is
// left as it was, and the trace goes to the next free name.
TEST(FirmwareAllTraces, NamesTakenInASharedFolderAreLeftAsTheyWere) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  WriteBytes(image, test::MakeImage(300));
  const std::string traces = SharedFolder(runtime.path());
  const std::string victim = runtime.path() + "/private", missing = runtime.path() + "/missing";
  WriteBytes(victim, kPrevious);
  chmod(victim.c_str(), 0600);
  BoardSimProcess board(runtime.path(), {"--name", "alpha"});
  ASSERT_TRUE(board.started());

  // Every name the run may pick in the next seconds.
  std::vector<std::string> planted;
  const std::time_t now = std::time(nullptr);
  for (std::time_t at = now - 1; at <= now + 15; ++at) {
    std::tm local{};
    localtime_r(&at, &local);
    const std::string name = traces + "/" + RecordsFileName("1Q", "alpha", local, ".trace");
    const std::string second = NumberedPath(name, "2"), third = NumberedPath(name, "3");
    ASSERT_EQ(symlink(missing.c_str(), name.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), second.c_str()), 0);
    ASSERT_EQ(mkfifo(third.c_str(), 0666), 0);
    for (const std::string& path : {name, second, third}) OwnedByTheOtherUser(path);
    planted.push_back(name);
  }

  Finished run =
      RunCli(runtime.path(), {"firmware-all", image, "--trace-dir", traces, "--no-check"},
             std::chrono::seconds(60));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadBytes(victim), kPrevious);
  EXPECT_FALSE(Exists(missing)) << "a file was made where a link points";
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(traces)) {
    const std::string path = entry.path().string();
    if (S_ISREG(StatOf(path, false).st_mode)) written.push_back(path);
  }
  ASSERT_EQ(written.size(), 1u) << run.err;
  EXPECT_EQ(written.front().substr(written.front().size() - 8), "-4.trace");
  EXPECT_TRUE(test::OpensWithTheDownloadCommand(ReadBytes(written.front()).value_or("")));
  for (const std::string& name : planted) {
    EXPECT_TRUE(S_ISLNK(StatOf(name, false).st_mode)) << name;
    EXPECT_TRUE(S_ISFIFO(StatOf(NumberedPath(name, "3"), false).st_mode)) << name;
  }
}

}  // namespace
}  // namespace doraviz
