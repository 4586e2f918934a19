// doraviz-cli firmware against board-sim's loader on a real pseudo-terminal: the largest image
// reaches the board byte for byte, with its trace, and the board then reports its new version; a
// damaged image goes only with --yes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cli_runs.h"
#include "core/firmware/firmware_update.h"
#include "support/firmware_image.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "trace_text.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::Finished;
using test::MakeImage;
using test::RunCli;
using test::ScratchFolder;

// The stream is a temporary that dies at the end of the statement, so the bytes are flushed and
// the file closed before the caller starts a program that reads it.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so an absent dump and an empty one look
// the same to the tests.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The search resumes one character after each match, so overlapping matches count too: ">>>" holds
// ">>" twice.
size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

const std::string kDone = std::string(kFirmwareCaption) + ": " + kFirmwareDownloadedText + "\n";

TEST(FirmwareEndToEnd, LargestImageReachesTheBoardAndItBootsTheNewVersion) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  const std::string trace = runtime.path() + "/trace.txt";
  const std::string dump = runtime.path() + "/board-image.bin";
  const std::string bytes = MakeImage(65535);
  WriteFile(image, bytes);
  BoardSimProcess board(runtime.path(), {"--version-after-burn", "215", "--dump-image", dump});
  ASSERT_TRUE(board.started());

  Finished firmware = RunCli(runtime.path(),
                             {"firmware", board.link(), image, "--trace", trace, "--check-first",
                              "100", "--check-limit", "3000"},
                             std::chrono::seconds(60));
  EXPECT_EQ(firmware.exitCode, 0) << firmware.err;
  EXPECT_EQ(firmware.out, kDone + "Firmware Check: now runs version 2.15 (was 1.04)\n");

  Finished status = RunCli(runtime.path(), {"status", board.link()});
  EXPECT_EQ(status.out, "1Q:  ver 2.15   0/4000 records\n") << status.err;

  EXPECT_EQ(board.terminate(), 0);
  EXPECT_TRUE(ReadFile(dump) == bytes) << "the board holds other bytes than the image";

  // The trace: the download command first, 256 chunks of the image, the burn command last.
  const std::string log = ReadFile(trace);
  EXPECT_TRUE(test::OpensWithTheDownloadCommand(log)) << log.substr(0, 200);
  EXPECT_EQ(Count(log, "<<"), 5u);
  EXPECT_EQ(Count(log, ">>"), 4u + 256u + 1u);
  EXPECT_NE(log.find(">>ff ff \r\n"), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 13), ">>23 aa 55 \r\n");
  EXPECT_EQ(log.find("failed"), std::string::npos);
}

TEST(FirmwareEndToEnd, DamagedImageGoesOnlyWithYes) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/damaged.eeprom";
  WriteFile(image, MakeImage(300, 0x42));
  BoardSimProcess board(runtime.path(), {});
  ASSERT_TRUE(board.started());

  Finished refused = RunCli(runtime.path(), {"firmware", board.link(), image});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("0x42"), std::string::npos) << refused.err;

  Finished confirmed =
      RunCli(runtime.path(), {"firmware", board.link(), image, "--yes", "--no-check"});
  EXPECT_EQ(confirmed.exitCode, 0) << confirmed.err;
  EXPECT_EQ(confirmed.out, kDone);
  EXPECT_NE(confirmed.err.find(std::string(kFirmwareCaption) + ": " + kChecksumNoteText + "\n"),
            std::string::npos)
      << confirmed.err;

  // The board's loader checks the sum too and keeps its firmware.
  Finished status = RunCli(runtime.path(), {"status", board.link()});
  EXPECT_EQ(status.out, "1Q:  ver 1.4   0/4000 records\n") << status.err;
}

TEST(FirmwareEndToEnd, TraceThatCannotBeCreatedSendsNothing) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  const std::string dump = runtime.path() + "/board-image.bin";
  WriteFile(image, MakeImage(300));
  BoardSimProcess board(runtime.path(), {"--dump-image", dump});
  ASSERT_TRUE(board.started());

  // Nothing creates the folder "no", so the trace file cannot be made in it.
  Finished firmware = RunCli(runtime.path(), {"firmware", board.link(), image, "--trace",
                                              runtime.path() + "/no/trace.txt"});
  EXPECT_EQ(firmware.exitCode, 1);
  EXPECT_NE(firmware.err.find("the trace file cannot be created"), std::string::npos)
      << firmware.err;
  EXPECT_EQ(board.terminate(), 0);
  EXPECT_EQ(ReadFile(dump), "");
}

TEST(FirmwareEndToEnd, FifoAsImageIsRefusedAtOnceAndSendsNothing) {
  ScratchFolder runtime;
  const std::string fifo = runtime.path() + "/fifo.eeprom";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string dump = runtime.path() + "/board-image.bin";
  BoardSimProcess board(runtime.path(), {"--dump-image", dump});
  ASSERT_TRUE(board.started());

  // A run that hangs is killed after its time limit and then has no exit code.
  Finished firmware = RunCli(runtime.path(), {"firmware", board.link(), fifo});
  EXPECT_EQ(firmware.exitCode, 1);
  EXPECT_EQ(firmware.out, "");
  EXPECT_EQ(firmware.err, "doraviz: Can't open " + fifo + ": not a regular file\n");
  EXPECT_EQ(board.terminate(), 0);
  EXPECT_EQ(ReadFile(dump), "");
}

// An image that cannot be burned is refused in its own words before the port is opened: the
// board hears nothing.
TEST(FirmwareEndToEnd, ImageThatCannotBeBurnedIsRefusedBeforeThePortOpens) {
  struct Case {
    const char* name;
    size_t size;
    std::string message;
  };
  const Case cases[] = {
      {"empty", 0, kEmptyImageText},
      {"too large", 65536,
       "Image file too large: 65536 bytes. The board takes at most 65535. Nothing was sent."},
  };
  ScratchFolder runtime;
  const std::string received = runtime.path() + "/received.bin";
  BoardSimProcess board(runtime.path(), {"--dump-received", received});
  ASSERT_TRUE(board.started());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = runtime.path() + "/image.eeprom";
    WriteFile(image, std::string(c.size, '\0'));
    Finished firmware = RunCli(runtime.path(), {"firmware", board.link(), image, "--yes"});
    EXPECT_EQ(firmware.exitCode, 1);
    EXPECT_EQ(firmware.out, "");
    EXPECT_EQ(firmware.err, std::string(kFirmwareCaption) + ": " + c.message + "\n");
  }
  EXPECT_EQ(board.terminate(), 0);
  EXPECT_EQ(ReadFile(received), "");
}

// The image is rewritten in place once it was checked (a build or a copy still writing it): the
// board is sent the bytes that were checked, and the messages are those of any sound update.
TEST(FirmwareEndToEnd, AnImageRewrittenAfterItsCheckIsNotWhatTheBoardGets) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  const std::string dump = runtime.path() + "/board-image.bin";
  const std::string checked = MakeImage(6000);
  WriteFile(image, checked);
  BoardSimProcess board(runtime.path(), {"--dump-image", dump});
  ASSERT_TRUE(board.started());

  test::RunningProgram cli({DORAVIZ_CLI, "firmware", board.link(), image, "--no-check"},
                           runtime.path());
  // The port is opened once the image was read and checked; the image goes out after the loader
  // has answered, more than a second later.
  ASSERT_TRUE(cli.waitUntilItOpens(board.pty()));
  WriteFile(image, MakeImage(6000, 0x42));
  Finished firmware = cli.wait(std::chrono::seconds(60));

  EXPECT_EQ(firmware.exitCode, 0) << firmware.err;
  EXPECT_EQ(firmware.out, kDone);
  EXPECT_EQ(firmware.err, "");
  // A sound image, burned.
  Finished status = RunCli(runtime.path(), {"status", board.link()});
  EXPECT_EQ(status.out, "1Q:  ver 2.0   0/4000 records\n") << status.err;
  EXPECT_EQ(board.terminate(), 0);
  EXPECT_TRUE(ReadFile(dump) == checked) << "the board took bytes nobody checked";
}

// After the burn command the board restarts and is asked its status until it answers: the second
// outcome line says what it runs, and only a new version is a success. The board hears nothing
// but status queries around the exchange that firmware --no-check sends.
TEST(FirmwareEndToEnd, TheCheckAfterTheBurnTellsWhatTheBoardRuns) {
  struct Case {
    const char* name;
    std::vector<std::string> board;  // board-sim's options
    std::vector<std::string> check;  // the command's
    int exitCode;
    std::string out;
    std::string err;  // the start of the line on stderr, when one is expected
  };
  const std::vector<std::string> quick{"--check-first", "300", "--check-limit", "2500"};
  const Case cases[] = {
      {"new firmware",
       {"--boot-ms", "600"},
       quick,
       0,
       kDone + "Firmware Check: now runs version 2.00 (was 1.04)\n",
       ""},
      {"old firmware",
       {"--boot-ms", "600", "--after-burn", "old"},
       quick,
       1,
       kDone,
       "Firmware Check: still runs version 1.04 after restarting: it did not take the new "
       "firmware"},
      {"never back",
       {"--after-burn", "never"},
       quick,
       1,
       kDone,
       "Firmware Check: did not come back: no status answer within 3 seconds of the burn "
       "command"},
      {"left out", {"--boot-ms", "600"}, {"--no-check"}, 0, kDone, ""},
  };
  // Every case at once, each in a runtime folder of its own, beside a board that takes the same
  // exchange alone: most of a run is the loader's pauses and the wait for the restart.
  struct Running {
    ScratchFolder runtime;
    std::string received;
    std::unique_ptr<BoardSimProcess> board;
    std::unique_ptr<test::RunningProgram> cli;
    std::unique_ptr<test::AloneRun> alone;
  };
  std::vector<std::unique_ptr<Running>> runs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Running& running = *runs.emplace_back(std::make_unique<Running>());
    const std::string image = running.runtime.path() + "/new.eeprom";
    WriteFile(image, MakeImage(600));
    running.received = running.runtime.path() + "/received.bin";
    std::vector<std::string> options = c.board;
    options.insert(options.end(), {"--dump-received", running.received});
    running.board = std::make_unique<BoardSimProcess>(running.runtime.path(), options);
    ASSERT_TRUE(running.board->started());
    std::vector<std::string> args{DORAVIZ_CLI, "firmware", running.board->link(), image};
    args.insert(args.end(), c.check.begin(), c.check.end());
    running.cli = std::make_unique<test::RunningProgram>(args, running.runtime.path());
    running.alone = std::make_unique<test::AloneRun>(c.board, "firmware",
                                                     std::vector<std::string>{image, "--no-check"},
                                                     std::chrono::seconds(60));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Running& running = *runs[i];
    SCOPED_TRACE(c.name);

    Finished run = running.cli->wait(std::chrono::seconds(60));

    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, c.out);
    if (!c.err.empty()) {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    ASSERT_EQ(running.board->terminate(), 0);
    // The status query before the loader, the exchange as it goes without the check, then status
    // queries only (none reach a board that never came back).
    const std::string got = ReadFile(running.received);
    const std::string alone = running.alone->received();
    if (c.check.front() == "--no-check") {
      EXPECT_TRUE(got == alone) << "the board heard more than the exchange";
      continue;
    }
    ASSERT_GE(got.size(), 2 + alone.size());
    EXPECT_EQ(got.substr(0, 2), "b#");
    EXPECT_TRUE(got.substr(2, alone.size()) == alone) << "the status query changed the exchange";
    std::string after = got.substr(2 + alone.size());
    for (size_t at = 0; at < after.size(); at += 2) EXPECT_EQ(after.substr(at, 2), "b#");
    EXPECT_EQ(after.empty(), c.name == std::string("never back")) << after;
  }
}

TEST(FirmwareEndToEnd, UsageErrors) {
  ScratchFolder runtime;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"firmware"},
        {"firmware", "port"},
        {"firmware", "port", "image", "--trace"},
        {"firmware", "port", "image", "extra"},
        {"firmware", "port", "image", "--trace", "image"},
        {"firmware", "port", "image", "--check-limit", "x"},
        {"firmware", "port", "image", "--check-first", "5000", "--check-limit", "1000"}}) {
    EXPECT_EQ(RunCli(runtime.path(), args).exitCode, 2);
  }
}

}  // namespace
}  // namespace doraviz
