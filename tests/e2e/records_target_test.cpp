// doraviz-cli retrieve into every kind of thing a records path can name, against board-sim on a
// pseudo-terminal: where the bytes end up, the file's mode and links afterwards, the message and
// the exit status. The file is written as careful editors write one: through a symbolic link,
// keeping its mode, in place where a new file would break hard links or cannot be made, directly
// into a device or a FIFO, never into a folder, and never by two uploads at once. Run by root, as
// a lab machine's cron job runs it, it does nothing another user planted for it: no link of
// theirs is followed where the system would not follow it, no partial file of theirs is used, and
// no FIFO of theirs holds it. The records are on the disk before they replace the old ones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board_files.h"
#include "core/platform/output_file.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"
#include "support/write_targets.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::FifoReader;
using test::Finished;
using test::ProgramOnPath;
using test::ReadBytes;
using test::RunCli;
using test::ScratchFolder;
using test::SharedFolder;
using test::StatOf;
using test::Target;
using test::WriteBytes;

constexpr int kRecords = 40;
const std::string kPrevious = "previous content";

// The unprivileged user that plants things for root to meet, or runs the upload itself.
constexpr uid_t kOtherUser = 65534;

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

// A file another user planted and keeps open, to read what others write into it.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~HeldFile() {
    if (fd_ >= 0) close(fd_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return fd_ >= 0; }
  // What its holder reads through the descriptor now.
  std::string bytes() const {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = pread(fd_, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0)
      bytes.append(buffer, size_t(n));
    return bytes;
  }

 private:
  int fd_;
};

// A path removed at the end of the test, wherever it is.
struct RemovedAtTheEnd {
  explicit RemovedAtTheEnd(std::string where) : path(std::move(where)) {}
  ~RemovedAtTheEnd() { unlink(path.c_str()); }
  RemovedAtTheEnd(const RemovedAtTheEnd&) = delete;
  RemovedAtTheEnd& operator=(const RemovedAtTheEnd&) = delete;
  std::string path;
};

// One file mounted over another (a bind mount), as a container is handed a single file.
class BindMount {
 public:
  BindMount(const std::string& source, const std::string& target) : target_(target) {
    made_ = mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~BindMount() {
    if (made_) umount2(target_.c_str(), MNT_DETACH);
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool made() const { return made_; }

 private:
  std::string target_;
  bool made_ = false;
};

struct TargetCase {
  const char* name;
  // Makes the target in `dir`; `port` is the board's pseudo-terminal.
  std::function<Target(const std::string& dir, const std::string& port)> make;
};
void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kWhole = test::WholeRecordsFile(kRecords);

void ExpectComplete(const Finished& run, const std::string& path) {
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "Upload complete: " + std::to_string(kRecords) + " records uploaded to " + path + "\n");
  EXPECT_EQ(run.err, "");
}

// Refused with the box's words and, when the file was refused by the upload itself, one more
// line that gives the cause.
void ExpectRefused(const Finished& run, const std::string& cause = "") {
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  const std::string box = "File Open Error: Unable to create output file\n";
  if (cause.empty()) {
    EXPECT_EQ(run.err, box);
    return;
  }
  ASSERT_EQ(run.err.substr(0, box.size()), box) << run.err;
  const std::string line = run.err.substr(box.size());
  EXPECT_NE(line.find(cause), std::string::npos) << run.err;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << run.err;
}

const TargetCase kTargets[] = {
    {"NewFile",
     [](const std::string& dir, const std::string&) {
       const std::string path = dir + "/records.csv";
       return Target{path, [path](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(ReadBytes(path), kWhole);
                       EXPECT_EQ(ModeOf(path), NewFileMode());
                       EXPECT_FALSE(ReadBytes(PartialFileName(path)));
                     }};
     }},
    {"PrivateFileKeepsItsMode",
     [](const std::string& dir, const std::string&) {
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
     [](const std::string& dir, const std::string&) {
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
                       EXPECT_FALSE(ReadBytes(PartialFileName(file)));
                       EXPECT_FALSE(ReadBytes(PartialFileName(link)));
                     }};
     }},
    {"HardLinksStayLinked",
     [](const std::string& dir, const std::string&) {
       const std::string path = dir + "/records.csv", other = dir + "/also.csv";
       WriteBytes(path, kPrevious);
       EXPECT_EQ(link(path.c_str(), other.c_str()), 0);
       return Target{path, [path, other](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(ReadBytes(path), kWhole);
                       EXPECT_EQ(ReadBytes(other), kWhole);
                       EXPECT_EQ(StatOf(path).st_nlink, 2u);
                       EXPECT_FALSE(ReadBytes(PartialFileName(path)));
                     }};
     }},
    {"FolderTakingNoNewFileIsWrittenInPlace",
     [](const std::string& dir, const std::string&) {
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
                       EXPECT_FALSE(ReadBytes(PartialFileName(path)));
                     },
                     locked};
     }},
    {"CharacterDeviceIsWrittenDirectly",
     [](const std::string& dir, const std::string&) {
       const std::string path = dir + "/null";
       if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
         return Target::Skipped("making a device node needs root");
       return Target{path, [path](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_TRUE(S_ISCHR(StatOf(path).st_mode));
                       EXPECT_FALSE(ReadBytes(PartialFileName(path)));
                     }};
     }},
    {"FifoWithAReaderIsWrittenDirectly",
     [](const std::string& dir, const std::string&) {
       const std::string path = dir + "/fifo";
       mkfifo(path.c_str(), 0600);
       auto reader = std::make_shared<FifoReader>(path);
       return Target{path,
                     [path, reader](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(reader->bytes(), kWhole);
                       EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
                       EXPECT_FALSE(ReadBytes(PartialFileName(path)));
                     },
                     reader};
     }},
    {"FifoWithoutAReaderIsRefused",
     [](const std::string& dir, const std::string&) {
       const std::string path = dir + "/fifo";
       mkfifo(path.c_str(), 0600);
       return Target{path, [path](const Finished& run) {
                       ExpectRefused(run, path + " is a FIFO that nobody reads");
                       EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
                     }};
     }},
    {"FolderIsRefusedBeforeTheBoardHearsAnything",
     [](const std::string& dir, const std::string&) {
       const std::string path = dir + "/records.csv";
       mkdir(path.c_str(), 0755);
       Target target{path, [path](const Finished& run) {
                       ExpectRefused(run);
                       EXPECT_TRUE(S_ISDIR(StatOf(path).st_mode));
                       EXPECT_FALSE(ReadBytes(PartialFileName(path)));
                     }};
       target.refusedBeforeThePort = true;
       return target;
     }},
    {"EmptyPathIsRefusedBeforeTheBoardHearsAnything",
     [](const std::string&, const std::string&) {
       // Refused before the port opens, the board hears nothing: no records are fetched to be
       // saved in "./.partial".
       Target target{"", [](const Finished& run) { ExpectRefused(run); }};
       target.refusedBeforeThePort = true;
       return target;
     }},
    {"StdoutThroughAPipeIsWrittenDirectly",
     [](const std::string&, const std::string&) {
       return Target{"/dev/stdout", [](const Finished& run) {
                       EXPECT_EQ(run.exitCode, 0) << run.err;
                       EXPECT_EQ(run.out, kWhole + "Upload complete: " + std::to_string(kRecords) +
                                              " records uploaded to /dev/stdout\n");
                       EXPECT_EQ(run.err, "");
                     }};
     }},
    {"ReadOnlyFileIsRefused",
     [](const std::string& dir, const std::string&) {
       // The user's own file in the user's own folder, as a shell's redirection refuses it.
       const std::string folder = dir + "/theirs", path = folder + "/records.csv";
       mkdir(folder.c_str(), 0755);
       WriteBytes(path, kPrevious);
       chmod(path.c_str(), 0444);
       if (geteuid() == 0) {
         if (ProgramOnPath("setpriv").empty()) return Target::Skipped("no setpriv to drop root");
         chmod(dir.c_str(), 0711);
         EXPECT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0);
         EXPECT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
       }
       Target target{path, [path](const Finished& run) {
                       ExpectRefused(run, path + ": Permission denied");
                       EXPECT_EQ(ReadBytes(path), kPrevious);
                       EXPECT_EQ(ModeOf(path), 0444u);
                       EXPECT_FALSE(ReadBytes(PartialFileName(path)));
                     }};
       target.byOtherUser = true;
       return target;
     }},
    {"FileMountedOnItsOwnIsWrittenInPlace",
     [](const std::string& dir, const std::string&) {
       const std::string source = dir + "/kept.csv", path = dir + "/records.csv";
       WriteBytes(source, "mounted");
       WriteBytes(path, kPrevious);
       auto mounted = std::make_shared<BindMount>(source, path);
       if (!mounted->made()) return Target::Skipped("mounting a file needs root");
       return Target{path,
                     [path, source](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(ReadBytes(path), kWhole);
                       EXPECT_EQ(ReadBytes(source), kWhole);
                       EXPECT_FALSE(ReadBytes(PartialFileName(path)));
                     },
                     mounted};
     }},
    // What another user plants for root, in a folder both may write to.
    {"AnotherUsersLinkInASharedFolderIsNotFollowed",
     [](const std::string& dir, const std::string&) {
       if (geteuid() != 0) return Target::Skipped("planting another user's link needs root");
       const std::string victim = dir + "/victim.csv", link = SharedFolder(dir) + "/records.csv";
       WriteBytes(victim, kPrevious);
       EXPECT_EQ(symlink(victim.c_str(), link.c_str()), 0);
       EXPECT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);
       return Target{link, [link, victim](const Finished& run) {
                       ExpectRefused(run, link + " is another user's symbolic link");
                       EXPECT_EQ(ReadBytes(victim), kPrevious);
                       EXPECT_TRUE(S_ISLNK(StatOf(link, false).st_mode));
                       EXPECT_FALSE(ReadBytes(PartialFileName(victim)));
                     }};
     }},
    {"AnotherUsersPartialFileHeldOpenIsLeftToThem",
     [](const std::string& dir, const std::string&) {
       if (geteuid() != 0) return Target::Skipped("planting another user's file needs root");
       const std::string path = SharedFolder(dir) + "/records.csv", part = PartialFileName(path);
       WriteBytes(path, kPrevious);
       chmod(path.c_str(), 0600);
       WriteBytes(part, "planted");
       chmod(part.c_str(), 0666);
       EXPECT_EQ(chown(part.c_str(), kOtherUser, kOtherUser), 0);
       auto held = std::make_shared<HeldFile>(part);
       EXPECT_TRUE(held->held());
       return Target{path,
                     [path, held](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(ReadBytes(path), kWhole);
                       EXPECT_EQ(ModeOf(path), 0600u);
                       EXPECT_EQ(held->bytes(), "planted") << "the records went to the planter";
                       EXPECT_FALSE(ReadBytes(PartialFileName(path)));
                     },
                     held};
     }},
    {"AnotherUsersFifoAtThePartialFileIsReplaced",
     [](const std::string& dir, const std::string&) {
       if (geteuid() != 0) return Target::Skipped("planting another user's FIFO needs root");
       const std::string path = SharedFolder(dir) + "/records.csv", part = PartialFileName(path);
       WriteBytes(path, kPrevious);
       mkfifo(part.c_str(), 0666);
       EXPECT_EQ(lchown(part.c_str(), kOtherUser, kOtherUser), 0);
       return Target{path, [path](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(ReadBytes(path), kWhole);
                       // Looked at without opening it: a FIFO left there would hold a reader.
                       struct stat left {};
                       EXPECT_NE(lstat((PartialFileName(path)).c_str(), &left), 0);
                     }};
     }},
    {"FifoAsThePortsLockFileIsNoLock",
     [](const std::string& dir, const std::string& port) {
       // /run/lock takes anyone's files; a FIFO there has no writer and would hold a plain open.
       auto lockFile =
           std::make_shared<RemovedAtTheEnd>("/run/lock/LCK.." + port.substr(port.rfind('/') + 1));
       if (mkfifo(lockFile->path.c_str(), 0666) != 0)
         return Target::Skipped("/run/lock takes no lock file here");
       const std::string path = dir + "/records.csv";
       return Target{path,
                     [path](const Finished& run) {
                       ExpectComplete(run, path);
                       EXPECT_EQ(ReadBytes(path), kWhole);
                     },
                     lockFile};
     }},
};

class RecordsTargetTest : public ::testing::TestWithParam<TargetCase> {};

// doraviz-cli retrieve as the unprivileged user, on the board's pseudo-terminal itself.
Finished RetrieveAsOtherUser(const std::string& runtimeDir, const std::string& port,
                             const std::string& path) {
  chmod(port.c_str(), 0666);
  return test::RunProgram({ProgramOnPath("setpriv"), "--reuid=" + std::to_string(kOtherUser),
                           "--regid=" + std::to_string(kOtherUser), "--clear-groups", DORAVIZ_CLI,
                           "retrieve", port, path},
                          runtimeDir);
}

TEST_P(RecordsTargetTest, BytesModeLinksAndOutcome) {
  ScratchFolder runtime;
  const std::string received = runtime.path() + "/received.bin";
  BoardSimProcess board(runtime.path(),
                        {"--records", std::to_string(kRecords), "--dump-received", received});
  ASSERT_TRUE(board.started());
  Target target = GetParam().make(runtime.path(), board.pty());
  if (!target.skip.empty()) GTEST_SKIP() << target.skip;

  Finished run = target.byOtherUser && geteuid() == 0
                     ? RetrieveAsOtherUser(runtime.path(), board.pty(), target.path)
                     : RunCli(runtime.path(), {"retrieve", board.link(), target.path});
  target.check(run);
  EXPECT_EQ(board.terminate(), 0);
  // The board is asked for its records only when they have somewhere to go; a path that names no
  // file or a folder is refused before the port is opened.
  // The status query comes first, for the count the upload is checked against.
  const std::string expected = run.exitCode == 0             ? "b#c#d#"
                               : target.refusedBeforeThePort ? ""
                                                             : "b#c#";
  EXPECT_EQ(ReadBytes(received), expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RecordsTargetTest, ::testing::ValuesIn(kTargets),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Two uploads into the same file at once, from two boards: the second is refused before it asks
// its board for the records, and the first finishes whole.
TEST(RecordsTarget, SecondUploadIntoTheSameFileIsRefusedAndTheFirstFinishes) {
  ScratchFolder runtime;
  const std::string path = runtime.path() + "/records.csv";
  const std::string secondReceived = runtime.path() + "/second.bin";
  BoardSimProcess first(runtime.path(), {"--name", "first", "--records", "2000"});
  BoardSimProcess second(
      runtime.path(), {"--name", "second", "--records", "40", "--dump-received", secondReceived});
  ASSERT_TRUE(first.started() && second.started());

  test::RunningProgram running({DORAVIZ_CLI, "retrieve", first.link(), path}, runtime.path());
  ASSERT_TRUE(test::WaitForSize(PartialFileName(path), 1000));
  Finished refused = RunCli(runtime.path(), {"retrieve", second.link(), path});
  ExpectRefused(refused, path + " is being written by another upload");

  Finished finished = running.wait(std::chrono::seconds(60));
  EXPECT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_EQ(ReadBytes(path), test::WholeRecordsFile(2000));
  EXPECT_FALSE(ReadBytes(PartialFileName(path)));
  EXPECT_EQ(second.terminate(), 0);
  EXPECT_EQ(ReadBytes(secondReceived), "b#c#");
}

// --- Every way an upload can end short, over yesterday's complete file --------------------------

// How the upload is made to end short.
enum class Ending { ByItself, Signal, Kill };

struct ShortEndCase {
  const char* name;
  std::vector<std::string> board;  // board-sim's options
  Ending ending = Ending::ByItself;
  int signal = 0;        // for Ending::Signal
  int exitCode = 1;      // for Ending::ByItself and Ending::Signal
  const char* why = "";  // in the message, for Ending::ByItself
  int wholeRecords = 0;  // the records the board holds, for the bytes the partial file holds
  // The partial file holds at least this many bytes; 0: no partial file is kept.
  size_t partialAtLeast = 0;
  // The target: a plain file, or one with a second hard link (written in place).
  bool hardLinked = false;
  // The target is in a folder that takes no new file: the partial file goes to TMPDIR.
  bool folderTakesNoNewFile = false;
};
void PrintTo(const ShortEndCase& c, std::ostream* os) {
  *os << c.name;
}

const ShortEndCase kShortEnds[] = {
    {"BoardDropsOffTheLine",
     {"--records", "3000", "--hang-up-after", "30000"},
     Ending::ByItself,
     0,
     1,
     "the link was lost (board unplugged?)",
     3000,
     20000},
    {"BoardSilentToTheRecordsCommand",
     {"--records", "40", "--silent", "d#"},
     Ending::ByItself,
     0,
     1,
     "",
     40,
     0},
    {"FewerRecordsThanTheStatusReported",
     {"--records", "40", "--record-count", "80"},
     Ending::ByItself,
     0,
     1,
     "the board holds 80 records and 40 came",
     40,
     1},
    {"RecordNumbersPastTheCapacity",
     {"--records", "400", "--capacity", "100"},
     Ending::ByItself,
     0,
     1,
     "the board sent more records than its capacity of 100",
     400,
     100 * 25},
    {"Interrupted", {"--records", "4000"}, Ending::Signal, SIGINT, 130, "", 4000, 20000},
    {"Terminated", {"--records", "4000"}, Ending::Signal, SIGTERM, 143, "", 4000, 20000},
    {"HungUp", {"--records", "4000"}, Ending::Signal, SIGHUP, 129, "", 4000, 20000},
    {"Killed", {"--records", "4000"}, Ending::Kill, 0, -1, "", 4000, 20000},
    {"HardLinkedFileInterrupted",
     {"--records", "4000"},
     Ending::Signal,
     SIGINT,
     130,
     "",
     4000,
     20000,
     true},
    {"HardLinkedFileKilled", {"--records", "4000"}, Ending::Kill, 0, -1, "", 4000, 20000, true},
    {"FolderTakingNoNewFileBoardDropsOff",
     {"--records", "3000", "--hang-up-after", "30000"},
     Ending::ByItself,
     0,
     1,
     "the link was lost (board unplugged?)",
     3000,
     20000,
     false,
     true},
};

// TMPDIR set for the programs a test starts, and put back at its end.
class TemporaryFolderSet {
 public:
  explicit TemporaryFolderSet(const std::string& folder) {
    if (const char* before = std::getenv("TMPDIR")) before_ = before;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderSet() {
    if (before_)
      setenv("TMPDIR", before_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  TemporaryFolderSet(const TemporaryFolderSet&) = delete;
  TemporaryFolderSet& operator=(const TemporaryFolderSet&) = delete;

 private:
  std::optional<std::string> before_;
};

class ShortEndTest : public ::testing::TestWithParam<ShortEndCase> {};

// The file the operator named stays byte for byte as it was (both its names, when it has two),
// and what came is in the partial file beside it, in order; the message names both and says why.
TEST_P(ShortEndTest, OldFileStaysAndWhatCameIsKeptBesideIt) {
  const ShortEndCase& c = GetParam();
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), c.board);
  ASSERT_TRUE(board.started());
  const std::string folder = runtime.path() + "/kept", temporary = runtime.path() + "/tmp";
  mkdir(folder.c_str(), 0755);
  mkdir(temporary.c_str(), 0700);
  const std::string path = folder + "/keep.csv", other = folder + "/also.csv";
  const std::string old = test::WholeRecordsFile(30);  // yesterday's complete file
  WriteBytes(path, old);
  if (c.hardLinked) {
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  }
  std::string partial = PartialFileName(path);
  TemporaryFolderSet temporaryFolder(temporary);
  std::optional<FolderTakingNoNewFile> locked;
  if (c.folderTakesNoNewFile) {
    locked.emplace(folder);
    if (!locked->made()) GTEST_SKIP() << "this file system cannot lock a folder";
    partial = temporary + "/keep.partial.csv";
  }

  test::RunningProgram cli({DORAVIZ_CLI, "retrieve", board.link(), path}, runtime.path());
  if (c.ending != Ending::ByItself) {
    ASSERT_TRUE(test::WaitForSize(partial, static_cast<off_t>(c.partialAtLeast)));
    if (c.ending == Ending::Kill)
      cli.killBetweenSystemCalls();
    else
      cli.signal(c.signal);
  }
  const Finished run = cli.wait(std::chrono::seconds(60));
  locked.reset();

  if (c.ending == Ending::Kill) {
    EXPECT_EQ(cli.signalled(), SIGKILL);
  } else {
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  }
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(ReadBytes(path) == old) << "the old file was changed";
  if (c.hardLinked) {
    EXPECT_TRUE(ReadBytes(other) == old) << "the old file was changed";
  }
  const std::optional<std::string> kept = ReadBytes(partial);
  if (c.partialAtLeast == 0) {
    EXPECT_FALSE(kept) << "a partial file without records was kept";
    EXPECT_NE(run.err.find(path + " was left as it was"), std::string::npos) << run.err;
  } else {
    ASSERT_TRUE(kept);
    const std::string whole = test::WholeRecordsFile(c.wholeRecords);
    EXPECT_GE(kept->size(), c.partialAtLeast);
    EXPECT_TRUE(*kept == whole.substr(0, kept->size())) << "the partial file is not what came";
    if (c.folderTakesNoNewFile) {
      EXPECT_FALSE(ReadBytes(PartialFileName(path)));
    }
    if (c.ending != Ending::Kill) {
      EXPECT_NE(run.err.find(path + " was left as it was"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(partial), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.ending == Ending::Kill ? 0 : 1)
      << run.err;
}

INSTANTIATE_TEST_SUITE_P(Ways, ShortEndTest, ::testing::ValuesIn(kShortEnds),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// "retrieve PORT /dev/stdout >> log" appends to the log through the shell's descriptor: the
// earlier lines stay, and the log is the same file.
TEST(RecordsTarget, StdoutAppendedToALogKeepsTheLog) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--records", std::to_string(kRecords)});
  ASSERT_TRUE(board.started());
  const std::string log = runtime.path() + "/log.csv";
  WriteBytes(log, "earlier lines\n");
  const ino_t inode = StatOf(log).st_ino;

  const Finished run = test::RunProgram(
      {"/bin/sh", "-c", std::string(DORAVIZ_CLI) + " retrieve \"$0\" /dev/stdout >> \"$1\"",
       board.link(), log},
      runtime.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadBytes(log), "earlier lines\n" + kWhole + "Upload complete: " +
                                std::to_string(kRecords) + " records uploaded to /dev/stdout\n");
  EXPECT_EQ(StatOf(log).st_ino, inode);
  EXPECT_FALSE(ReadBytes(PartialFileName(log)));
}

// A FIFO whose reader leaves part way: the upload ends with a message, not silently by SIGPIPE.
TEST(RecordsTarget, FifoWhoseReaderLeavesEndsWithAMessage) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--records", "4000"});
  ASSERT_TRUE(board.started());
  const std::string fifo = runtime.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Reads a little, then goes.
  auto reader = std::async(std::launch::async, [&] {
    const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[4096];
    size_t got = 0;
    ssize_t n;
    while (got < 10000 && (n = read(fd, buffer, sizeof buffer)) > 0) got += size_t(n);
    close(fd);
  });
  const Finished run = RunCli(runtime.path(), {"retrieve", board.link(), fifo});
  reader.wait();
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("Upload aborted: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(fifo), std::string::npos) << run.err;
}

// --- The order the records reach the disk in ---------------------------------------------------

// The calls on the records file that strace saw, in order: the partial file opened (with the mode
// it is made with), its mode set, written, flushed, renamed to the file, and the folder flushed.
// A failed call is marked so.
std::vector<std::string> RecordsFileCalls(const std::string& log, const std::string& path) {
  const std::string part = PartialFileName(path), folder = path.substr(0, path.rfind('/'));
  // strace pads the calls to a column before " = " and the result.
  auto result = [](const std::string& line) { return line.substr(line.rfind(" = ") + 3); };
  auto failed = [&](const std::string& line) { return result(line).rfind("-1", 0) == 0; };
  std::string partFd = "none", folderFd = "none";
  std::vector<std::string> calls;
  std::istringstream lines(ReadBytes(log).value_or(""));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(" = ") == std::string::npos) continue;
    std::string call;
    if (line.rfind("openat(", 0) == 0 && line.find("\"" + part + "\"") != std::string::npos) {
      partFd = result(line);
      call = "open part " + line.substr(line.rfind(", ") + 2, 4);
    } else if (line.rfind("openat(", 0) == 0 &&
               line.find("\"" + folder + "\"") != std::string::npos &&
               line.find("O_DIRECTORY") != std::string::npos) {
      folderFd = result(line);
    } else if (line.rfind("fchmod(" + partFd + ",", 0) == 0) {
      call = "fchmod part";
    } else if (line.rfind("write(" + partFd + ",", 0) == 0) {
      call = "write part";
    } else if (line.rfind("fsync(" + partFd + ")", 0) == 0) {
      call = "fsync part";
    } else if (line.rfind("fsync(" + folderFd + ")", 0) == 0) {
      call = "fsync folder";
    } else if (line.rfind("rename", 0) == 0 && line.find("\"" + part + "\"") != std::string::npos &&
               line.find("\"" + path + "\"") != std::string::npos) {
      call = "rename";
    }
    if (call.empty()) continue;
    if (failed(line)) call += " failed";
    if (calls.empty() || calls.back() != call) calls.push_back(call);  // one entry for the writes
  }
  return calls;
}

struct DurabilityCase {
  const char* name;
  const char* inject;  // strace's fault injection, "" for none
  // The run, the file's path, the calls seen and the file's inode before the upload.
  std::function<void(const Finished&, const std::string&, const std::vector<std::string>&, ino_t)>
      check;
};
void PrintTo(const DurabilityCase& c, std::ostream* os) {
  *os << c.name;
}

using Calls = std::vector<std::string>;

const DurabilityCase kDurability[] = {
    {"FlushedBeforeItTakesTheName", "",
     [](const Finished& run, const std::string& path, const Calls& calls, ino_t) {
       ExpectComplete(run, path);
       EXPECT_EQ(ReadBytes(path), kWhole);
       EXPECT_EQ(ModeOf(path), 0640u);
       // Made private, and only then given the old file's mode.
       EXPECT_EQ(calls, (Calls{"open part 0600", "fchmod part", "write part", "fsync part",
                               "rename", "fsync folder"}));
     }},
    {"FlushThatFailsKeepsTheOldFile", "fsync:error=EIO:when=1",
     [](const Finished& run, const std::string& path, const Calls& calls, ino_t) {
       EXPECT_EQ(run.exitCode, 1);
       EXPECT_EQ(run.err, "Upload aborted: Unable to write output file " + path +
                              "; what could be saved is in " + PartialFileName(path) + "\n");
       EXPECT_EQ(ReadBytes(path), kPrevious);
       EXPECT_EQ(ReadBytes(PartialFileName(path)), kWhole);
       EXPECT_EQ(calls.back(), "fsync part failed");
     }},
    // The file has its name, and its bytes were on the disk before it took it: it is written.
    {"FolderFlushThatFailsSaysTheFileHoldsTheRecords", "fsync:error=EIO:when=2",
     [](const Finished& run, const std::string& path, const Calls& calls, ino_t) {
       ExpectComplete(run, path);
       EXPECT_EQ(ReadBytes(path), kWhole);
       EXPECT_FALSE(ReadBytes(PartialFileName(path)));
       EXPECT_EQ(calls.back(), "fsync folder failed");
     }},
    {"ModeThatCannotBeGivenLeavesNoPartialFile", "fchmod:error=EPERM",
     [](const Finished& run, const std::string& path, const Calls&, ino_t inode) {
       // Written in place instead, which keeps the mode.
       ExpectComplete(run, path);
       EXPECT_EQ(ReadBytes(path), kWhole);
       EXPECT_EQ(StatOf(path).st_ino, inode);
       EXPECT_FALSE(ReadBytes(PartialFileName(path)));
     }},
};

class RecordsDurabilityTest : public ::testing::TestWithParam<DurabilityCase> {};

TEST_P(RecordsDurabilityTest, CallsInOrderAndWhatAFailureLeaves) {
  const std::string strace = ProgramOnPath("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  ScratchFolder runtime;
  if (test::RunProgram({strace, "-o", "/dev/null", "/bin/true"}, runtime.path()).exitCode != 0)
    GTEST_SKIP() << "strace cannot trace here";
  BoardSimProcess board(runtime.path(), {"--records", std::to_string(kRecords)});
  ASSERT_TRUE(board.started());
  const std::string path = runtime.path() + "/records.csv", log = runtime.path() + "/calls.txt";
  WriteBytes(path, kPrevious);
  chmod(path.c_str(), 0640);
  const ino_t inode = StatOf(path).st_ino;

  // A sanitizer build's leak check cannot run under a tracer; every other run of the program
  // still makes it.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> argv = {
      strace, "-qq",
      "-o",   log,
      "-e",   "trace=%file,write,fsync,fchmod",
      "-E",   "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0"};
  if (*GetParam().inject)
    argv.insert(argv.end(), {"-e", std::string("inject=") + GetParam().inject});
  argv.insert(argv.end(), {DORAVIZ_CLI, "retrieve", board.link(), path});
  Finished run = test::RunProgram(argv, runtime.path());
  GetParam().check(run, path, RecordsFileCalls(log, path), inode);
}

INSTANTIATE_TEST_SUITE_P(Faults, RecordsDurabilityTest, ::testing::ValuesIn(kDurability),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace doraviz
