// firmware-all end to end: doraviz-cli sends one image to several board-sim loaders at once, each
// board taking exactly what firmware sends to it alone; a board that goes mid-image stops no other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runs.h"
#include "core/firmware/firmware_all.h"
#include "core/firmware/firmware_update.h"
#include "core/platform/posix_port.h"
#include "core/protocol/board_commands.h"
#include "support/firmware_image.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"
#include "trace_text.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::FileOf;
using test::Finished;
using test::LastLines;
using test::Lines;
using test::MakeImage;
using test::ProbeAndStatus;
using test::RunCli;
using test::ScratchFolder;

// What a board on its own takes from `firmware IMAGE --yes`, run beside the test's own run.
test::AloneRun FirmwareAlone(const std::string& image, const std::vector<std::string>& options) {
  return test::AloneRun(options, "firmware", {image, "--yes", "--no-check"},
                        std::chrono::seconds(60));
}

// What a person at a terminal saw and what doraviz-cli printed on stdout.
struct AtTerminal {
  int exitCode = -1;
  std::string out;
  std::string terminal;  // stderr as the terminal showed it, the typed answer echoed
};

// Runs doraviz-cli with stdin and stderr on a pseudo-terminal and stdout to a pipe; once the
// terminal shows "[y/N] " the person types `answer` and Enter. Killed after 60 s, so it never
// hangs a test.
AtTerminal RunCliAtTerminal(const std::string& runtime, const std::vector<std::string>& args,
                            const std::string& answer) {
  AtTerminal seen;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return seen;
  char name[128];
  int out[2];
  if (ptsname_r(master, name, sizeof name) != 0 || pipe2(out, O_CLOEXEC) != 0) return seen;
  const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::vector<std::string> argv{DORAVIZ_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (std::string& arg : argv) cargs.push_back(arg.data());
  cargs.push_back(nullptr);
  std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime, "PATH=/usr/bin:/bin"};
  std::vector<char*> cenv;
  for (std::string& entry : env) cenv.push_back(entry.data());
  cenv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  close(out[1]);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool answered = false;
  pollfd fds[2] = {{master, POLLIN, 0}, {out[0], POLLIN, 0}};
  std::string* sinks[2] = {&seen.terminal, &seen.out};
  while (pid > 0 && (fds[0].fd >= 0 || fds[1].fd >= 0) && std::chrono::steady_clock::now() < end) {
    if (poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        fds[i].fd = -1;  // the terminal reads EIO once the program has let go of it
        continue;
      }
      sinks[i]->append(buffer, static_cast<size_t>(n));
    }
    if (!answered && seen.terminal.find("[y/N] ") != std::string::npos) {
      answered = true;
      const std::string typed = answer + "\n";
      (void)!write(master, typed.data(), typed.size());
    }
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= end) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  seen.exitCode = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(master);
  close(out[0]);
  return seen;
}

const std::string kBurned = std::string(kFirmwareCaption) + ": " + kFirmwareDownloadedText;
const std::string kSummary = " boards took the image and were sent the burn command";

TEST(FirmwareAllEndToEnd, ABoardGoneMidImageFailsAloneTheOthersBurn) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  const std::string bytes = MakeImage(6000);
  test::WriteBytes(image, bytes);
  const std::string traces = runtime.path() + "/traces";  // missing: created
  const std::string alphaDump = runtime.path() + "/alpha.bin";
  const std::string betaDump = runtime.path() + "/beta.bin";
  const std::string gammaDump = runtime.path() + "/gamma.bin";
  const std::vector<std::string> goneMidImage{"--hang-up-after-image", "3000"};
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--version-after-burn", "215",
                                         "--dump-received", alphaDump});
  BoardSimProcess beta(runtime.path(), {"--name", "beta", "--hang-up-after-image", "3000",
                                        "--dump-received", betaDump});
  BoardSimProcess gamma(runtime.path(), {"--name", "gamma", "--type", "1R", "--version-after-burn",
                                         "215", "--dump-received", gammaDump});
  BoardSimProcess mute(runtime.path(), {"--name", "mute", "--silent", "a#"});
  BoardSimProcess held(runtime.path(), {"--name", "held"});
  for (const BoardSimProcess* board : {&alpha, &beta, &gamma, &mute, &held})
    ASSERT_TRUE(board->started());
  std::string error;
  auto holder = PosixPort::Open(held.pty(), &error);  // another program has this port
  ASSERT_TRUE(holder) << error;
  test::AloneRun sound = FirmwareAlone(image, {});
  test::AloneRun gone = FirmwareAlone(image, goneMidImage);

  Finished run =
      RunCli(runtime.path(), {"firmware-all", image, "--trace-dir", traces, "--no-check"},
             std::chrono::seconds(90));

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(
      LastLines(run.out, 4),
      (std::vector<std::string>{
          alpha.link() + " 1Q: " + kBurned,
          beta.link() + " 1Q: " + kFirmwareCaption + ": " + kImageSendFailedText,
          gamma.link() + " 1R: " + kBurned, "2 of 3" + kSummary + "; 1 port could not be opened"}))
      << run.out;
  EXPECT_NE(
      run.err.find(held.link() + ": cannot be opened: the port is in use by another program\n"),
      std::string::npos)
      << run.err;
  EXPECT_TRUE(std::regex_search(run.err, std::regex("alpha +1Q +6000/6000 +done\n"))) << run.err;
  EXPECT_TRUE(std::regex_search(run.err, std::regex("beta +1Q +[0-9]+/6000 +failed: "))) << run.err;

  for (const BoardSimProcess* board : {&alpha, &gamma}) {
    Finished status = RunCli(runtime.path(), {"status", board->link()});
    EXPECT_NE(status.out.find("ver 2.15"), std::string::npos) << status.out;
  }
  ASSERT_EQ(alpha.terminate(), 0);
  ASSERT_EQ(beta.waitForExit(std::chrono::seconds(10)), 0);  // gone with its line
  ASSERT_EQ(gamma.terminate(), 0);

  // Each board's own trace, the burn command last where the board burned.
  const std::string alphaTrace = FileOf(traces, "1Q", "alpha", ".trace");
  const std::string betaTrace = FileOf(traces, "1Q", "beta", ".trace");
  const std::string gammaTrace = FileOf(traces, "1R", "gamma", ".trace");
  ASSERT_NE(alphaTrace, "");
  ASSERT_NE(betaTrace, "");
  ASSERT_NE(gammaTrace, "");
  for (const std::string& trace : {alphaTrace, betaTrace, gammaTrace}) {
    const std::string log = test::ReadBytes(trace).value_or("");
    EXPECT_TRUE(test::OpensWithTheDownloadCommand(log)) << trace;
    const bool burned = trace != betaTrace;
    EXPECT_EQ(log.size() >= 13 && log.substr(log.size() - 13) == ">>23 aa 55 \r\n", burned)
        << trace;
  }

  // Every board took what firmware sends such a board on its own.
  const std::string alone = sound.received();
  // Alpha and gamma were asked for their status once more afterwards.
  const std::string laterStatus(board::kStatus);
  EXPECT_TRUE(test::ReadBytes(alphaDump) == ProbeAndStatus() + alone + laterStatus);
  EXPECT_TRUE(test::ReadBytes(gammaDump) == ProbeAndStatus() + alone + laterStatus);
  EXPECT_TRUE(test::ReadBytes(betaDump) == ProbeAndStatus() + gone.received());
}

TEST(FirmwareAllEndToEnd, DamagedImageIsAskedAboutOnceForEveryBoard) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/damaged.eeprom";
  test::WriteBytes(image, MakeImage(300, 0x42));
  const std::string alphaDump = runtime.path() + "/alpha.bin";
  const std::string betaDump = runtime.path() + "/beta.bin";
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--dump-image", alphaDump});
  BoardSimProcess beta(runtime.path(), {"--name", "beta", "--dump-image", betaDump});
  ASSERT_TRUE(alpha.started());
  ASSERT_TRUE(beta.started());

  // Declined: the question once, and no port touched.
  Finished refused = RunCli(runtime.path(), {"firmware-all", image});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(Lines(refused.err).size(), 1u) << refused.err;
  EXPECT_NE(refused.err.find("0x42"), std::string::npos) << refused.err;

  Finished confirmed = RunCli(runtime.path(), {"firmware-all", image, "--yes", "--no-check"});
  EXPECT_EQ(confirmed.exitCode, 0) << confirmed.err;
  // Each board's line keeps the note of its image's checksum.
  const std::string noted = kBurned + " " + kChecksumNoteText;
  EXPECT_EQ(LastLines(confirmed.out, 3),
            (std::vector<std::string>{alpha.link() + " 1Q: " + noted, beta.link() + " 1Q: " + noted,
                                      "2 of 2" + kSummary}))
      << confirmed.out;
  size_t questions = 0;
  for (const std::string& line : Lines(confirmed.err))
    questions += line.find("0x42") != std::string::npos;
  EXPECT_EQ(questions, 1u) << confirmed.err;

  Finished usage = RunCli(runtime.path(), {"firmware-all"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE(usage.err.find("usage: doraviz-cli firmware-all IMAGE"), std::string::npos);

  ASSERT_EQ(alpha.terminate(), 0);
  ASSERT_EQ(beta.terminate(), 0);
  // Both loaders took the image whole (and, checking its sum, kept their firmware).
  EXPECT_TRUE(test::ReadBytes(alphaDump) == test::ReadBytes(image));
  EXPECT_TRUE(test::ReadBytes(betaDump) == test::ReadBytes(image));
}

// Only a board whose status reply was understood is updated: the other is named as skipped, with
// why, hears nothing past its status query, and counts in the summary.
TEST(FirmwareAllEndToEnd, ABoardWhoseStatusWasNotUnderstoodIsSkipped) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  test::WriteBytes(image, MakeImage(600));
  const std::string strangeDump = runtime.path() + "/strange.bin";
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha"});
  BoardSimProcess strange(runtime.path(),
                          {"--name", "strange", "--type", "X9", "--dump-received", strangeDump});
  ASSERT_TRUE(alpha.started());
  ASSERT_TRUE(strange.started());

  Finished run =
      RunCli(runtime.path(), {"firmware-all", image, "--no-check"}, std::chrono::seconds(60));

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(LastLines(run.out, 3),
            (std::vector<std::string>{alpha.link() + " 1Q: " + kBurned,
                                      strange.link() + " ????: " + kFirmwareCaption +
                                          ": skipped: " + kStatusNotUnderstoodText,
                                      "1 of 2" + kSummary + "; 1 board skipped"}))
      << run.out;
  EXPECT_TRUE(std::regex_search(run.err, std::regex("strange +\\?{4} +0/600 +skipped: ")))
      << run.err;
  ASSERT_EQ(alpha.terminate(), 0);
  ASSERT_EQ(strange.terminate(), 0);
  EXPECT_TRUE(test::ReadBytes(strangeDump) == ProbeAndStatus());
}

// On a terminal the operator is asked once, after every board's status and before any board hears
// a byte of the update, No the default; --yes answers it. Not on a terminal (every other test
// here) the update goes on.
TEST(FirmwareAllEndToEnd, OnATerminalTheOperatorIsAskedOnce) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  test::WriteBytes(image, MakeImage(600));
  const std::string dump = runtime.path() + "/alpha.bin";
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--dump-received", dump});
  ASSERT_TRUE(alpha.started());
  const std::string question = "Update the firmware of 1 board?\r\n" + alpha.link() +
                               ": 1Q ver 1.4\r\nImage new.eeprom: 600 bytes, checksum correct. "
                               "[y/N] ";
  test::AloneRun sound = FirmwareAlone(image, {});

  // Enter alone is No: the board is left alone.
  AtTerminal declined = RunCliAtTerminal(runtime.path(), {"firmware-all", image, "--no-check"}, "");
  EXPECT_EQ(declined.exitCode, 1) << declined.terminal;
  EXPECT_NE(declined.terminal.find(question), std::string::npos) << declined.terminal;
  EXPECT_EQ(LastLines(declined.out, 2),
            (std::vector<std::string>{
                alpha.link() + " 1Q: " + kFirmwareCaption + ": skipped: " + kUpdateDeclinedText,
                "0 of 1" + kSummary + "; 1 board skipped"}))
      << declined.out;

  AtTerminal confirmed =
      RunCliAtTerminal(runtime.path(), {"firmware-all", image, "--no-check"}, "y");
  EXPECT_EQ(confirmed.exitCode, 0) << confirmed.terminal;
  EXPECT_NE(confirmed.terminal.find(question), std::string::npos) << confirmed.terminal;
  EXPECT_EQ(LastLines(confirmed.out, 2),
            (std::vector<std::string>{alpha.link() + " 1Q: " + kBurned, "1 of 1" + kSummary}))
      << confirmed.out;

  AtTerminal assumed =
      RunCliAtTerminal(runtime.path(), {"firmware-all", image, "--yes", "--no-check"}, "n");
  EXPECT_EQ(assumed.exitCode, 0) << assumed.terminal;
  EXPECT_EQ(assumed.terminal.find("[y/N]"), std::string::npos) << assumed.terminal;

  ASSERT_EQ(alpha.terminate(), 0);
  // Declined: the probe and the status query only; then two updates, each after its own.
  const std::string alone = sound.received();
  EXPECT_TRUE(test::ReadBytes(dump) ==
              ProbeAndStatus() + ProbeAndStatus() + alone + ProbeAndStatus() + alone);
}

// With the check each board is waited for in its own worker and asked its status after its
// burn: each board's line says what it runs, the summary counts the new versions, and the run
// succeeds only when every board found came back with one.
TEST(FirmwareAllEndToEnd, TheCheckTellsWhatEachBoardRunsAfterItsRestart) {
  struct Board {
    const char* name;
    std::vector<std::string> options;
    std::string line;  // after "LINK: Firmware Check: "
  };
  struct Case {
    const char* name;
    std::vector<Board> boards;
    int exitCode;
    std::string summary;
  };
  const Board renewed{"alpha", {"--boot-ms", "600"}, "now runs version 2.00 (was 1.04)"};
  const Case cases[] = {
      {"every board new",
       {renewed,
        {"beta", {"--boot-ms", "900", "--version", "110"}, "now runs version 2.00 (was 1.10)"}},
       0,
       "2 of 2 boards now run a new version (2.00 on 2 boards)"},
      {"one of each",
       {renewed,
        {"beta",
         {"--boot-ms", "600", "--after-burn", "old"},
         "still runs version 1.04 after restarting: it did not take the new firmware. Update it "
         "again; if it keeps its old version, the image may not be meant for this board"},
        {"gamma",
         {"--after-burn", "never"},
         "did not come back: no status answer within 3 seconds of the burn command (no board "
         "answered the status query). Restart it (unplug it and plug it in) and ask its status; "
         "if it still does not answer, update it again"}},
       1,
       "1 of 3 boards now run a new version (2.00 on 1 board; 1 board still runs its old "
       "version 1.04; 1 board did not come back)"},
  };
  // Each case in a runtime folder of its own, all of them at once: most of a run is the wait for
  // the boards' restart.
  struct Running {
    ScratchFolder runtime;
    std::vector<std::unique_ptr<BoardSimProcess>> boards;
    std::unique_ptr<test::RunningProgram> cli;
  };
  std::vector<std::unique_ptr<Running>> runs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Running& running = *runs.emplace_back(std::make_unique<Running>());
    const std::string image = running.runtime.path() + "/new.eeprom";
    test::WriteBytes(image, MakeImage(600));
    for (const Board& board : c.boards) {
      std::vector<std::string> options{"--name", board.name};
      options.insert(options.end(), board.options.begin(), board.options.end());
      running.boards.push_back(std::make_unique<BoardSimProcess>(running.runtime.path(), options));
      ASSERT_TRUE(running.boards.back()->started());
    }
    running.cli = std::make_unique<test::RunningProgram>(
        std::vector<std::string>{DORAVIZ_CLI, "firmware-all", image, "--check-first", "300",
                                 "--check-limit", "2500"},
        running.runtime.path());
  }
  for (size_t at = 0; at < std::size(cases); ++at) {
    const Case& c = cases[at];
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<BoardSimProcess>>& boards = runs[at]->boards;

    Finished run = runs[at]->cli->wait(std::chrono::seconds(60));

    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.boards.size(); ++i)
      expected.push_back(boards[i]->link() + ": Firmware Check: " + c.boards[i].line);
    expected.push_back("Firmware Check: " + c.summary);
    EXPECT_EQ(LastLines(run.out, expected.size()), expected) << run.out;
    // The run's own lines come first, as without the check.
    EXPECT_NE(run.out.find(std::to_string(c.boards.size()) + " of " +
                           std::to_string(c.boards.size()) + kSummary + "\n"),
              std::string::npos)
        << run.out;
    for (auto& board : boards) EXPECT_EQ(board->terminate(), 0);
  }
}

// An empty image is refused in its own words before any port is touched.
TEST(FirmwareAllEndToEnd, AnEmptyImageTouchesNoPort) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/empty.eeprom";
  test::WriteBytes(image, "");
  const std::string dump = runtime.path() + "/alpha.bin";
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--dump-received", dump});
  ASSERT_TRUE(alpha.started());

  Finished run = RunCli(runtime.path(), {"firmware-all", image, "--yes", "--no-check"});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, std::string(kFirmwareCaption) + ": " + kEmptyImageText + "\n");
  ASSERT_EQ(alpha.terminate(), 0);
  EXPECT_EQ(test::ReadBytes(dump).value_or("(none)"), "");
}

// The image changes on disk once it was checked (a build or a copy still writing it): every board
// is sent the bytes that were checked.
TEST(FirmwareAllEndToEnd, AnImageReplacedAfterTheQuestionReachesNoBoard) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/new.eeprom";
  const std::string checked = MakeImage(3000, 0x42);
  test::WriteBytes(image, checked);
  const std::string alphaImage = runtime.path() + "/alpha.eeprom";
  const std::string betaImage = runtime.path() + "/beta.eeprom";
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--dump-image", alphaImage});
  BoardSimProcess beta(runtime.path(), {"--name", "beta", "--dump-image", betaImage});
  ASSERT_TRUE(alpha.started());
  ASSERT_TRUE(beta.started());

  test::RunningProgram cli({DORAVIZ_CLI, "firmware-all", image, "--yes", "--no-check"},
                           runtime.path());
  // The question was answered and the boards are being probed: the image is rewritten in place,
  // sound this time, so nothing would ask about it again.
  ASSERT_TRUE(cli.waitUntilItOpens(alpha.pty()));
  test::WriteBytes(image, MakeImage(3000));
  Finished run = cli.wait(std::chrono::seconds(60));

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LastLines(run.out, 1), std::vector<std::string>{"2 of 2" + kSummary}) << run.out;
  ASSERT_EQ(alpha.terminate(), 0);
  ASSERT_EQ(beta.terminate(), 0);
  EXPECT_TRUE(test::ReadBytes(alphaImage) == checked) << "alpha took bytes nobody checked";
  EXPECT_TRUE(test::ReadBytes(betaImage) == checked) << "beta took bytes nobody checked";
}

}  // namespace
}  // namespace doraviz
