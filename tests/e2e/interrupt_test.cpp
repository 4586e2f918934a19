// doraviz-cli stopped part way, against board-sim on a pseudo-terminal: by a stop signal it ends
// its operation cleanly, keeps what came and says so in one line; killed outright, it leaves the
// records file as it was, the bytes received in the partial file beside it, the trace up to that
// moment, and the port free for the next program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "board_files.h"
#include "core/firmware/firmware_update.h"
#include "core/platform/output_file.h"
#include "core/protocol/board_commands.h"
#include "core/protocol/link_trace.h"
#include "sim/board_config.h"
#include "support/firmware_image.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"
#include "trace_text.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::Finished;
using test::MakeImage;
using test::RunCli;
using test::RunningProgram;
using test::ScratchFolder;
using test::WaitForSize;
using test::WholeRecordsFile;

RunningProgram StartCli(const std::string& runtimeDir, std::vector<std::string> args) {
  args.insert(args.begin(), DORAVIZ_CLI);
  return RunningProgram(args, runtimeDir);
}

// The port is free again: another program opens it.
void ExpectPortOpensAgain(const std::string& runtimeDir, const std::string& port) {
  Finished next = RunCli(runtimeDir, {"send-g", port});
  EXPECT_EQ(next.exitCode, 0) << "the port stayed held: " << next.err;
}

// Waits until `pid` waits for the reader of the FIFO at `path` (whose reading end is `reader`) to
// take more: the FIFO holds what the process wrote, and the process sleeps in a write into it or
// in the wait for its reader (a poll: the ports wait in ppoll); false after 20 s. The system shows
// a call only while the process sleeps in it.
bool WaitsForTheReader(pid_t pid, const std::string& path, int reader) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::string proc = "/proc/" + std::to_string(pid);
  while (std::chrono::steady_clock::now() < end) {
    int waiting = 0;
    std::ifstream syscall(proc + "/syscall");
    long number = -1;
    std::string fd;
    if (ioctl(reader, FIONREAD, &waiting) == 0 && waiting > 0 && syscall >> number >> fd) {
      if (number == SYS_poll) return true;
      std::error_code error;
      const auto file = std::filesystem::read_symlink(
          proc + "/fd/" + std::to_string(std::stol(fd, nullptr, 16)), error);
      if (number == SYS_write && !error && file == path) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// --- The record upload --------------------------------------------------------------------------

struct StopCase {
  const char* name;
  int signal;
  int exitCode;
};

class InterruptedUploadTest : public ::testing::TestWithParam<StopCase> {};

// Stopped in the middle of the data: the file is left as it was, and every byte received is kept,
// in order, in the partial file beside it.
TEST_P(InterruptedUploadTest, KeepsTheRecordsReceivedBesideTheFileAndSaysSoOnce) {
  const StopCase& c = GetParam();
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--records", "4000"});
  ASSERT_TRUE(board.started());
  const std::string path = runtime.path() + "/records.csv";
  test::WriteBytes(path, "previous content");

  RunningProgram cli = StartCli(runtime.path(), {"retrieve", board.link(), path});
  ASSERT_TRUE(WaitForSize(PartialFileName(path), 20000));
  cli.signal(c.signal);
  Finished run = cli.wait();

  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, std::string("Upload aborted: Interrupted by ") + c.name + "; " + path +
                         " was left as it was; the records received so far are in " +
                         PartialFileName(path) + "\n");
  EXPECT_EQ(test::ReadBytes(path), "previous content");
  const std::string whole = WholeRecordsFile(4000);
  const std::optional<std::string> file = test::ReadBytes(PartialFileName(path));
  ASSERT_TRUE(file);
  EXPECT_GE(file->size(), 20000u);
  EXPECT_LT(file->size(), whole.size());
  EXPECT_TRUE(*file == whole.substr(0, file->size())) << "the file is not what the board sent";
  ExpectPortOpensAgain(runtime.path(), board.link());
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedUploadTest,
                         ::testing::Values(StopCase{"SIGINT", SIGINT, 130},
                                           StopCase{"SIGTERM", SIGTERM, 143},
                                           StopCase{"SIGHUP", SIGHUP, 129}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A second stop signal ends the program at once, by that signal. The two are sent while the
// program is stopped, so both are there when it runs on: one is handled, the other must kill it.
TEST(InterruptedUpload, SecondStopSignalEndsTheProgramAtOnce) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--records", "4000"});
  ASSERT_TRUE(board.started());
  const std::string path = runtime.path() + "/records.csv";

  RunningProgram cli = StartCli(runtime.path(), {"retrieve", board.link(), path});
  ASSERT_TRUE(WaitForSize(PartialFileName(path), 5000));
  cli.signal(SIGSTOP);
  cli.signal(SIGINT);
  cli.signal(SIGTERM);
  cli.signal(SIGCONT);
  Finished run = cli.wait();

  EXPECT_EQ(run.exitCode, -1) << "it ended by itself: " << run.err;
  EXPECT_TRUE(cli.signalled() == SIGINT || cli.signalled() == SIGTERM) << cli.signalled();
  ExpectPortOpensAgain(runtime.path(), board.link());
}

// A write into a FIFO whose reader takes nothing waits for it; the first stop signal ends that
// wait, as it ends every wait on the port.
TEST(InterruptedUpload, StopEndsAWriteWaitingOnAFifo) {
  if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "the system shows no process's call";
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--records", "4000"});
  ASSERT_TRUE(board.started());
  const std::string fifo = runtime.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader, with the smallest pipe the system gives, which it never empties.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);

  RunningProgram cli = StartCli(runtime.path(), {"retrieve", board.link(), fifo});
  ASSERT_TRUE(WaitsForTheReader(cli.pid(), fifo, reader));
  cli.signal(SIGINT);
  Finished run = cli.wait();
  close(reader);

  EXPECT_EQ(run.exitCode, 130) << "the first SIGINT was lost: " << run.err;
  EXPECT_EQ(run.err.rfind("Upload aborted: Interrupted by SIGINT; ", 0), 0u) << run.err;
  ExpectPortOpensAgain(runtime.path(), board.link());
}

// Likewise a write into a pseudo-terminal whose other end reads nothing: the first stop signal
// ends the wait for its reader.
TEST(InterruptedUpload, StopEndsAWriteWaitingOnAPseudoTerminal) {
  if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "the system shows no process's call";
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--records", "4000"});
  ASSERT_TRUE(board.started());
  // The other end, held open and never read.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);

  RunningProgram cli = StartCli(runtime.path(), {"retrieve", board.link(), terminal});
  ASSERT_TRUE(WaitsForTheReader(cli.pid(), terminal, master));
  cli.signal(SIGINT);
  Finished run = cli.wait();
  close(master);

  EXPECT_EQ(run.exitCode, 130) << "the first SIGINT was lost: " << run.err;
  EXPECT_EQ(run.err.rfind("Upload aborted: Interrupted by SIGINT; ", 0), 0u) << run.err;
  ExpectPortOpensAgain(runtime.path(), board.link());
}

TEST(KilledUpload, OldFileSurvivesAndThePartialFileHoldsWhatCame) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--records", "4000"});
  ASSERT_TRUE(board.started());
  const std::string path = runtime.path() + "/records.csv";
  test::WriteBytes(path, "previous content");

  RunningProgram cli = StartCli(runtime.path(), {"retrieve", board.link(), path});
  ASSERT_TRUE(WaitForSize(PartialFileName(path), 20000));
  cli.signal(SIGKILL);
  cli.wait();
  EXPECT_EQ(cli.signalled(), SIGKILL);

  EXPECT_EQ(test::ReadBytes(path), "previous content");
  const std::string whole = WholeRecordsFile(4000);
  const std::optional<std::string> part = test::ReadBytes(PartialFileName(path));
  ASSERT_TRUE(part);
  EXPECT_GE(part->size(), 20000u);
  EXPECT_LT(part->size(), whole.size());
  EXPECT_TRUE(*part == whole.substr(0, part->size())) << "the partial file is not what came";
  ExpectPortOpensAgain(runtime.path(), board.link());
}

// True once `folder` holds `count` files of at least `bytes` each; false after 20 s.
bool WaitForFiles(const std::string& folder, size_t count, off_t bytes) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    size_t big = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      if (entry.is_regular_file() && entry.file_size() >= static_cast<uintmax_t>(bytes)) ++big;
    if (big >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// --- Every board at once
// --------------------------------------------------------------------------

// A stop in the middle of an every-board run, aimed at one stage of it: each board's line says it
// was stopped and where, never the failure the stop caused (a status reply that could not be read,
// a handshake that timed out, a link error). Which stage the signal finds depends on how busy the
// machine is, so every row takes any of the stages; the delays aim each at its own.
struct EveryBoardStopCase {
  const char* name;
  const char* command;
  std::vector<std::string> boardOptions;
  int signalAfterMs;  // after the program has opened the board's port for the probe
  // retrieve-all: the board's status is not understood, so its count of records is not known.
  bool countUnknown = false;
  // retrieve-all: the signal goes once the board's records file holds this many bytes (the
  // header and some records), after signalAfterMs more.
  off_t recordsBytes = 0;
};
void PrintTo(const EveryBoardStopCase& c, std::ostream* os) {
  *os << c.name;
}

class StoppedEveryBoardRunTest : public ::testing::TestWithParam<EveryBoardStopCase> {};

TEST_P(StoppedEveryBoardRunTest, EachBoardSaysWhereTheStopFoundIt) {
  const EveryBoardStopCase& c = GetParam();
  ScratchFolder runtime;
  std::vector<std::string> options = c.boardOptions;
  options.insert(options.end(), {"--name", "alpha"});
  BoardSimProcess alpha(runtime.path(), options);
  ASSERT_TRUE(alpha.started());
  const std::string command = c.command;
  std::string argument = runtime.path() + "/records";
  const std::string where = c.countUnknown ? "after [0-9]+ records" : "at [0-9]+ of [0-9]+ records";
  std::string stopped =
      "Upload aborted: [^ ]+alpha: stopped (during the status query|before the upload|" + where +
      "; (the records received so far are in [^ ]+\\.partial\\.csv|no record was written))\n";
  if (command == "shortcuts-all") {
    argument = runtime.path() + "/table.bcf";
    test::WriteBytes(argument, "AB,Salmon\nCD,Trout\nEF,Grayling\n");
    stopped =
        "alpha( 1Q| \\?\\?\\?\\?)?: Species Download: stopped (during the status query|before "
        "the download|at [0-3] of 3 entries)\n";
  }

  RunningProgram cli = StartCli(runtime.path(), {command, argument});
  ASSERT_TRUE(cli.waitUntilItOpens(alpha.pty()));
  if (c.recordsBytes > 0) {
    ASSERT_TRUE(WaitForFiles(argument, 1, c.recordsBytes));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(c.signalAfterMs));
  cli.signal(SIGINT);
  Finished run = cli.wait();

  EXPECT_EQ(run.exitCode, 130) << run.err;
  EXPECT_TRUE(std::regex_search(run.out, std::regex(stopped))) << run.out;
  for (const char* caused :
       {"reading the status reply failed", "Timeout waiting for handshake", "link error"})
    EXPECT_EQ(run.out.find(caused), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Interrupted by SIGINT"), std::string::npos) << run.err;
  EXPECT_TRUE(std::regex_search(run.err, std::regex("alpha +[^ ]* *[0-9]+/[0-9?]+ +stopped\n")))
      << run.err;
  EXPECT_EQ(alpha.terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StoppedEveryBoardRunTest,
    ::testing::Values(
        // The probe ends some 0.2 s after the open; the status query, with nothing to read, 1.2 s
        // later.
        EveryBoardStopCase{"StatusQuery", "shortcuts-all", {"--silent", "b#"}, 800},
        // Six handshakes of 0.5 s each after some 1.7 s of probe and status.
        EveryBoardStopCase{"SpeciesTable", "shortcuts-all", {"--reply-delay", "300"}, 3000},
        // Once some records of the ten seconds of them are in the file.
        EveryBoardStopCase{"Records", "retrieve-all", {"--records", "4000"}, 0, false, 4000},
        // The same records from a board whose status is not understood: no "of 0 records".
        EveryBoardStopCase{"RecordsOfAnUnknownCount",
                           "retrieve-all",
                           {"--records", "4000", "--type", "north"},
                           0,
                           true,
                           4000}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- The firmware update ------------------------------------------------------------------------

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// What the host sends the loader for `image`, up to the burn command and without it.
std::string ExchangeBeforeBurn(const std::string& image) {
  std::string bytes = "%h,1,115200#";
  for (char c : board::kDownloadTrigger) bytes += static_cast<char>(c | 0x80);
  bytes.append(reinterpret_cast<const char*>(board::kLoadCommand), sizeof board::kLoadCommand);
  bytes += static_cast<char>(image.size() & 0xFF);
  bytes += static_cast<char>((image.size() >> 8) & 0xFF);
  return bytes + image;
}

// The trace grows entry by entry: 20 kB of it are some 25 image chunks.
constexpr off_t kTraceWithSomeChunks = 20000;

TEST(InterruptedFirmware, StopsBeforeTheBurnCommandAndKeepsTheTrace) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  const std::string trace = runtime.path() + "/trace.txt";
  const std::string received = runtime.path() + "/received.bin";
  const std::string bytes = MakeImage(65535);
  test::WriteBytes(image, bytes);
  BoardSimProcess board(runtime.path(), {"--dump-received", received});
  ASSERT_TRUE(board.started());

  RunningProgram cli =
      StartCli(runtime.path(), {"firmware", board.link(), image, "--trace", trace, "--no-check"});
  ASSERT_TRUE(WaitForSize(trace, kTraceWithSomeChunks));
  cli.signal(SIGTERM);
  Finished run = cli.wait();

  EXPECT_EQ(run.exitCode, 143) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, std::string("Firmware Download: Interrupted by SIGTERM; the board ") +
                         kNotBurnedText + "; the trace up to the interruption is in " + trace +
                         "\n");
  const std::string log = ReadFile(trace);
  EXPECT_TRUE(test::OpensWithTheDownloadCommand(log)) << log.substr(0, 200);
  EXPECT_EQ(log.find(">>23 aa 55 \r\n"), std::string::npos);
  ExpectPortOpensAgain(runtime.path(), board.link());

  // The board got a beginning of the exchange, stopped inside the image (and maybe the port
  // check's "g" after it).
  EXPECT_EQ(board.terminate(), 0);
  std::string got = ReadFile(received);
  const std::string beforeBurn = ExchangeBeforeBurn(bytes);
  if (!got.empty() && got.back() == 'g' && got != beforeBurn.substr(0, got.size())) got.pop_back();
  ASSERT_GT(got.size(), 20u);
  EXPECT_LT(got.size(), beforeBurn.size());
  EXPECT_TRUE(got == beforeBurn.substr(0, got.size()))
      << "the board received other bytes than the exchange";
}

// True once a file in `folder` holds `entry`; false after 20 s.
bool WaitForTraceEntry(const std::string& folder, const std::string& entry) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(folder, error))
      if (ReadFile(file.path().string()).find(entry) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(InterruptedFirmwareAll, NoBoardIsSentTheBurnCommandAfterTheStop) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  const std::string traces = runtime.path() + "/traces";
  const std::string bytes = MakeImage(65535);
  test::WriteBytes(image, bytes);
  const std::string alphaReceived = runtime.path() + "/alpha.bin";
  const std::string betaReceived = runtime.path() + "/beta.bin";
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--dump-received", alphaReceived});
  BoardSimProcess beta(runtime.path(), {"--name", "beta", "--dump-received", betaReceived});
  ASSERT_TRUE(alpha.started());
  ASSERT_TRUE(beta.started());

  RunningProgram cli =
      StartCli(runtime.path(), {"firmware-all", image, "--trace-dir", traces, "--no-check"});
  ASSERT_TRUE(WaitForFiles(traces, 2, kTraceWithSomeChunks));
  cli.signal(SIGINT);
  Finished run = cli.wait();

  EXPECT_EQ(run.exitCode, 130) << run.err;
  EXPECT_NE(run.err.find("Firmware Download: Interrupted by SIGINT; no board was sent the burn "
                         "command after it"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("0 of 2 boards took the image and were sent the burn command\n"),
            std::string::npos)
      << run.out;
  // Each board's line says it was stopped, and how far its image got.
  for (const BoardSimProcess* board : {&alpha, &beta})
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex(board->link() +
                            " 1Q: Firmware Download: stopped at [0-9]+ of 65535 image bytes\n")))
        << run.out;
  for (const auto& entry : std::filesystem::directory_iterator(traces)) {
    const std::string log = ReadFile(entry.path().string());
    EXPECT_TRUE(test::OpensWithTheDownloadCommand(log)) << entry.path();
    EXPECT_EQ(log.find(">>23 aa 55 \r\n"), std::string::npos) << entry.path();
  }

  // Each board got the probe, the status query and a beginning of the exchange, stopped inside
  // the image.
  EXPECT_EQ(alpha.terminate(), 0);
  EXPECT_EQ(beta.terminate(), 0);
  const std::string beforeBurn =
      std::string(board::kProbe) + std::string(board::kStatus) + ExchangeBeforeBurn(bytes);
  for (const std::string& received : {alphaReceived, betaReceived}) {
    const std::string got = ReadFile(received);
    EXPECT_GT(got.size(), 20u) << received;
    EXPECT_LT(got.size(), beforeBurn.size()) << received;
    EXPECT_TRUE(got == beforeBurn.substr(0, got.size()))
        << received << ": the board received other bytes than the exchange";
  }
}

// What the trace adds after the bytes of a write that failed.
const std::string kSendFailedNote = "(previous send failed)\r\n";

// SIGINT between the last image byte and the burn command, the board's prompt after the image
// coming sooner or later and the signal landing before it, about the burn command or after it:
// the burn command goes out before the stop or not at all, and what the run says of the board is
// what the board received.
struct BurnStopCase {
  const char* name;
  int replyDelayMs;   // the board's quiet time before each answer, the prompt after the image too
  int signalAfterMs;  // after the last chunk's entry is in the trace; the prompt's read ends
                      // 200 ms after it came, and the burn command follows
};

class StopBeforeTheBurnTest : public ::testing::TestWithParam<BurnStopCase> {};

TEST_P(StopBeforeTheBurnTest, TheBoardsLineIsWhatTheBoardReceived) {
  const BurnStopCase& c = GetParam();
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  const std::string traces = runtime.path() + "/traces";
  const std::string received = runtime.path() + "/received.bin";
  const std::string bytes = MakeImage(1000);
  test::WriteBytes(image, bytes);
  BoardSimProcess board(runtime.path(),
                        {"--name", "alpha", "--reply-delay", std::to_string(c.replyDelayMs),
                         "--dump-received", received});
  ASSERT_TRUE(board.started());
  // The trace's entry of the last chunk, written once that write has ended.
  std::string lastChunk = ">>";
  AppendHexDump(lastChunk, reinterpret_cast<const uint8_t*>(bytes.data()) + 768, 232);

  RunningProgram cli =
      StartCli(runtime.path(), {"firmware-all", image, "--trace-dir", traces, "--no-check"});
  ASSERT_TRUE(WaitForTraceEntry(traces, lastChunk));
  std::this_thread::sleep_for(std::chrono::milliseconds(c.signalAfterMs));
  cli.signal(SIGINT);
  Finished run = cli.wait();
  EXPECT_EQ(board.terminate(), 0);

  const std::string got = ReadFile(received);
  const std::string beforeBurn =
      std::string(board::kProbe) + std::string(board::kStatus) + ExchangeBeforeBurn(bytes);
  const std::string burn(reinterpret_cast<const char*>(board::kBurnCommand), 3);
  const bool burned = got == beforeBurn + burn;
  EXPECT_TRUE(burned || got == beforeBurn) << "the board received other bytes than the exchange";

  // A signal that came after the run had ended changes nothing.
  if (run.exitCode == 0) {
    EXPECT_TRUE(burned);
    EXPECT_EQ(run.err.find("Interrupted"), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("Firmware Download: Interrupted by SIGINT; no board was sent the burn "
                           "command after it"),
              std::string::npos)
        << run.err;
  }
  const std::string line =
      board.link() + " 1Q: Firmware Download: " +
      (burned ? std::string(kFirmwareDownloadedText)
              : std::string("stopped after the image, before the burn command"));
  EXPECT_NE(run.out.find(line + "\n" + (burned ? "1" : "0") +
                         " of 1 boards took the image and were sent the burn command\n"),
            std::string::npos)
      << run.out;
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(traces))
    log = ReadFile(entry.path().string());
  // The trace tells the burn command as sent exactly when the board got it. A stop that came as
  // its write was due refuses the write, and the trace shows the bytes with the failure note after
  // them, as it does for every failed send.
  const std::string burnEntry = ">>23 aa 55 \r\n";
  const size_t at = log.find(burnEntry);
  const bool tracedAsSent =
      at != std::string::npos &&
      log.compare(at + burnEntry.size(), kSendFailedNote.size(), kSendFailedNote) != 0;
  EXPECT_EQ(tracedAsSent, burned) << log;
}

INSTANTIATE_TEST_SUITE_P(ReplyDelays, StopBeforeTheBurnTest,
                         ::testing::Values(BurnStopCase{"PromptAtOnceStopAtOnce", 0, 0},
                                           BurnStopCase{"PromptAtOnceStopAboutTheBurn", 0, 200},
                                           BurnStopCase{"Prompt20msStopAboutTheBurn", 20, 221},
                                           BurnStopCase{"PromptAtOnceStopAfterTheBurn", 0, 260},
                                           BurnStopCase{"Prompt100msStopBeforeIt", 100, 0},
                                           BurnStopCase{"Prompt300msStopBeforeIt", 300, 150}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(KilledFirmware, TraceHoldsTheExchangeUpToTheKill) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  const std::string trace = runtime.path() + "/trace.txt";
  test::WriteBytes(image, MakeImage(65535));
  BoardSimProcess board(runtime.path(), {});
  ASSERT_TRUE(board.started());

  RunningProgram cli =
      StartCli(runtime.path(), {"firmware", board.link(), image, "--trace", trace, "--no-check"});
  ASSERT_TRUE(WaitForSize(trace, kTraceWithSomeChunks));
  cli.killBetweenSystemCalls();
  cli.wait();
  EXPECT_EQ(cli.signalled(), SIGKILL);

  // Whole entries only, from the download command on.
  const std::string log = ReadFile(trace);
  EXPECT_GE(log.size(), static_cast<size_t>(kTraceWithSomeChunks));
  EXPECT_TRUE(test::OpensWithTheDownloadCommand(log)) << log.substr(0, 200);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_NE(log.find(">>23 a5 5a \r\n"), std::string::npos);  // the load command
  ExpectPortOpensAgain(runtime.path(), board.link());
}

}  // namespace
}  // namespace doraviz

namespace doraviz {
namespace {

// True once the trace at `path` holds the burn command; false after 30 s.
bool WaitForBurn(const std::string& path) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    if (ReadFile(path).find(">>23 aa 55 \r\n") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A stop while the update waits for the board to restart ends the wait at once: the update's own
// outcome stands, the check says it was not finished, and the board, which never came back, was
// sent nothing after the burn command.
TEST(InterruptedFirmware, AStopDuringTheCheckEndsTheWait) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  const std::string trace = runtime.path() + "/trace.txt";
  const std::string received = runtime.path() + "/received.bin";
  test::WriteBytes(image, MakeImage(600));
  BoardSimProcess board(runtime.path(), {"--dump-received", received, "--after-burn", "never"});
  ASSERT_TRUE(board.started());

  RunningProgram cli =
      StartCli(runtime.path(), {"firmware", board.link(), image, "--trace", trace, "--check-first",
                                "200", "--check-limit", "600000"});
  ASSERT_TRUE(WaitForBurn(trace));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // into the wait
  cli.signal(SIGINT);
  // Ten minutes of wait were left: a run that ignored the stop would be killed at the time limit.
  Finished run = cli.wait();

  EXPECT_EQ(run.exitCode, 130) << run.err;
  EXPECT_EQ(run.out, std::string(kFirmwareCaption) + ": " + kFirmwareDownloadedText + "\n");
  EXPECT_EQ(run.err,
            "Firmware Check: Interrupted by SIGINT; the board was sent the burn command; the check "
            "was not finished and its version was not read back (ask its status once it has "
            "restarted)\n");
  EXPECT_EQ(board.terminate(), 0);
  const std::string got = ReadFile(received);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.substr(got.size() - 3), "\x23\xaa\x55") << "the board was sent more after the burn";
}

}  // namespace
}  // namespace doraviz
