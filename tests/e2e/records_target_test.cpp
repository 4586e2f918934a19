// doraviz-cli retrieve into every kind of thing a records path can name, against board-sim on a
// pseudo-terminal: where the bytes end up, the file's mode and links afterwards, the message and
// the exit status. The file is written as careful editors write one: through a symbolic link,
// keeping its mode, in place where a new file would break hard links or cannot be made, directly
// into a device or a FIFO, never into a folder, and never by two uploads at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <string>

#include "board_files.h"
#include "support/process.h"
#include "unit/pty_fixture.h"
#include "unit/upload_files.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::Finished;
using test::ReadBytes;
using test::RunCli;
using test::TempDir;
using test::WriteBytes;

constexpr int kRecords = 40;
const std::string kPrevious = "previous content";

struct stat StatOf(const std::string& path, bool follow = true) {
  struct stat status {};
  if (follow)
    ::stat(path.c_str(), &status);
  else
    ::lstat(path.c_str(), &status);
  return status;
}

mode_t ModeOf(const std::string& path) {
  return StatOf(path).st_mode & 07777;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A folder in which no new file can be made while the files in it stay writable: immutable for
// root (whom permissions do not stop), read-only for everyone else. Undone at the end.
class FolderTakingNoNewFile {
 public:
  explicit FolderTakingNoNewFile(const std::string& path) : path_(path) {
    if (geteuid() != 0) {
      made_ = chmod(path.c_str(), 0555) == 0;
      return;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable_ = made_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) close(fd);
  }
  ~FolderTakingNoNewFile() {
    if (!made_) return;
    if (!immutable_) {
      chmod(path_.c_str(), 0755);
      return;
    }
    const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) close(fd);
  }
  FolderTakingNoNewFile(const FolderTakingNoNewFile&) = delete;
  FolderTakingNoNewFile& operator=(const FolderTakingNoNewFile&) = delete;
  bool made() const { return made_; }

 private:
  std::string path_;
  bool made_ = false;
  bool immutable_ = false;
};

// Reads a FIFO to its end in the background, the way a program at its other end would.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) : path_(path) {
    // The open for reading counts as a reader at once, so the writer's open finds one.
    bytes_ = std::async(std::launch::async, [this] {
      std::string bytes;
      const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return bytes;
      char buffer[4096];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(n));
      close(fd);
      return bytes;
    });
  }
  // What came, once the writer has closed. A writer that never came is stood in for, so the
  // reader never waits forever.
  std::string bytes() {
    if (bytes_.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
    }
    return bytes_.get();
  }

 private:
  std::string path_;
  std::future<std::string> bytes_;
};

// One kind of target: it makes it in `dir` and returns the path to give `retrieve` (or says why
// this machine cannot make it), then checks what the upload left.
struct Target {
  Target(std::string where, std::function<void(const Finished&)> afterwards,
         std::shared_ptr<void> keepAlive = nullptr)
      : path(std::move(where)), check(std::move(afterwards)), keep(std::move(keepAlive)) {}
  static Target Skipped(std::string why) {
    Target target("", {});
    target.skip = std::move(why);
    return target;
  }

  std::string path;
  std::function<void(const Finished&)> check;
  std::shared_ptr<void> keep;  // what must live until the check (a reader, a folder's state)
  std::string skip;            // why this machine cannot make the target
};

struct TargetCase {
  const char* name;
  std::function<Target(const std::string& dir)> make;
};

const std::string kWhole = test::WholeRecordsFile(kRecords);

void ExpectComplete(const Finished& run, const std::string& path) {
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "Upload complete: " + std::to_string(kRecords) + " records uploaded to " + path + "\n");
  EXPECT_EQ(run.err, "");
}

void ExpectRefused(const Finished& run) {
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "File Open Error: Unable to create output file\n");
}

const TargetCase kTargets[] = {
    {"NewFile",
     [](const std::string& dir) {
       const std::string path = dir + "/records.csv";
       return Target{path, [path](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(ReadBytes(path), kWhole);
                       EXPECT_EQ(ModeOf(path), NewFileMode());
                       EXPECT_FALSE(ReadBytes(path + ".part"));
                     }};
     }},
    {"PrivateFileKeepsItsMode",
     [](const std::string& dir) {
       const std::string path = dir + "/records.csv";
       WriteBytes(path, kPrevious);
       chmod(path.c_str(), 0600);
       return Target{path, [path](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(ReadBytes(path), kWhole);
                       EXPECT_EQ(ModeOf(path), 0600u);
                     }};
     }},
    {"SymlinkStaysALink",
     [](const std::string& dir) {
       mkdir((dir + "/kept").c_str(), 0755);
       const std::string file = dir + "/kept/records.csv", link = dir + "/latest.csv";
       WriteBytes(file, kPrevious);
       chmod(file.c_str(), 0640);
       EXPECT_EQ(symlink("kept/records.csv", link.c_str()), 0);
       return Target{link, [file, link](const Finished& run) {
                       ExpectComplete(run, link);
                       EXPECT_TRUE(S_ISLNK(StatOf(link, false).st_mode));
                       EXPECT_EQ(ReadBytes(file), kWhole);
                       EXPECT_EQ(ModeOf(file), 0640u);
                       EXPECT_FALSE(ReadBytes(file + ".part"));
                       EXPECT_FALSE(ReadBytes(link + ".part"));
                     }};
     }},
    {"HardLinksStayLinked",
     [](const std::string& dir) {
       const std::string path = dir + "/records.csv", other = dir + "/also.csv";
       WriteBytes(path, kPrevious);
       EXPECT_EQ(link(path.c_str(), other.c_str()), 0);
       return Target{path, [path, other](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(ReadBytes(path), kWhole);
                       EXPECT_EQ(ReadBytes(other), kWhole);
                       EXPECT_EQ(StatOf(path).st_nlink, 2u);
                       EXPECT_FALSE(ReadBytes(path + ".part"));
                     }};
     }},
    {"FolderTakingNoNewFileIsWrittenInPlace",
     [](const std::string& dir) {
       const std::string folder = dir + "/locked", path = folder + "/records.csv";
       mkdir(folder.c_str(), 0755);
       WriteBytes(path, kPrevious);
       const ino_t inode = StatOf(path).st_ino;
       auto locked = std::make_shared<FolderTakingNoNewFile>(folder);
       if (!locked->made()) return Target::Skipped("this file system cannot lock a folder");
       return Target{path,
                     [path, inode](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(ReadBytes(path), kWhole);
                       EXPECT_EQ(StatOf(path).st_ino, inode);
                       EXPECT_FALSE(ReadBytes(path + ".part"));
                     },
                     locked};
     }},
    {"CharacterDeviceIsWrittenDirectly",
     [](const std::string& dir) {
       const std::string path = dir + "/null";
       if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
         return Target::Skipped("making a device node needs root");
       return Target{path, [path](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_TRUE(S_ISCHR(StatOf(path).st_mode));
                       EXPECT_FALSE(ReadBytes(path + ".part"));
                     }};
     }},
    {"FifoWithAReaderIsWrittenDirectly",
     [](const std::string& dir) {
       const std::string path = dir + "/fifo";
       mkfifo(path.c_str(), 0600);
       auto reader = std::make_shared<FifoReader>(path);
       return Target{path,
                     [path, reader](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(reader->bytes(), kWhole);
                       EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
                       EXPECT_FALSE(ReadBytes(path + ".part"));
                     },
                     reader};
     }},
    {"FifoWithoutAReaderIsRefused",
     [](const std::string& dir) {
       const std::string path = dir + "/fifo";
       mkfifo(path.c_str(), 0600);
       return Target{path, [path](const Finished& run) {
                       ExpectRefused(run);
                       EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
                     }};
     }},
    {"FolderIsRefusedBeforeTheBoardHearsAnything",
     [](const std::string& dir) {
       const std::string path = dir + "/records.csv";
       mkdir(path.c_str(), 0755);
       return Target{path, [path](const Finished& run) {
                       ExpectRefused(run);
                       EXPECT_TRUE(S_ISDIR(StatOf(path).st_mode));
                       EXPECT_FALSE(ReadBytes(path + ".part"));
                     }};
     }},
};

class RecordsTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(RecordsTargetTest, BytesModeLinksAndOutcome) {
  TempDir runtime;
  Target target = GetParam().make(runtime.path());
  if (!target.skip.empty()) GTEST_SKIP() << target.skip;
  const std::string received = runtime.path() + "/received.bin";
  BoardSimProcess board(runtime.path(),
                        {"--records", std::to_string(kRecords), "--dump-received", received});
  ASSERT_TRUE(board.started());

  Finished run = RunCli(runtime.path(), {"retrieve", board.link(), target.path});
  target.check(run);
  EXPECT_EQ(board.terminate(), 0);
  // The board is asked for its records only when they have somewhere to go; a folder is refused
  // before the port is opened.
  const std::string expected = run.exitCode == 0                      ? "c#d#"
                               : S_ISDIR(StatOf(target.path).st_mode) ? ""
                                                                      : "c#";
  EXPECT_EQ(ReadBytes(received), expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RecordsTargetTest, ::testing::ValuesIn(kTargets),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Two uploads into the same file at once, from two boards: the second is refused before it asks
// its board for the records, and the first finishes whole.
TEST(RecordsTarget, SecondUploadIntoTheSameFileIsRefusedAndTheFirstFinishes) {
  TempDir runtime;
  const std::string path = runtime.path() + "/records.csv";
  const std::string secondReceived = runtime.path() + "/second.bin";
  BoardSimProcess first(runtime.path(), {"--name", "first", "--records", "2000"});
  BoardSimProcess second(
      runtime.path(), {"--name", "second", "--records", "40", "--dump-received", secondReceived});
  ASSERT_TRUE(first.started() && second.started());

  test::RunningProgram running({DORAVIZ_CLI, "retrieve", first.link(), path}, runtime.path());
  ASSERT_TRUE(test::WaitForSize(path + ".part", 1000));
  Finished refused = RunCli(runtime.path(), {"retrieve", second.link(), path});
  ExpectRefused(refused);

  Finished finished = running.wait(std::chrono::seconds(60));
  EXPECT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_EQ(ReadBytes(path), test::WholeRecordsFile(2000));
  EXPECT_FALSE(ReadBytes(path + ".part"));
  EXPECT_EQ(second.terminate(), 0);
  EXPECT_EQ(ReadBytes(secondReceived), "c#");
}

}  // namespace
}  // namespace doraviz
