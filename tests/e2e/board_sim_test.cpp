// doraviz-cli against board-sim on a real pseudo-terminal: the published port is listed, answers
// the status query, and the failures an operator meets are told on stderr with exit status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "core/platform/posix_port.h"
#include "support/process.h"
#include "support/scratch_folder.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::Finished;
using test::RunCli;
using test::RunProgram;
using test::ScratchFolder;

// lstat looks at the link itself, so a link whose pseudo-terminal has gone still counts as
// existing. With stat, a link left behind after board-sim ended would look removed and the tests
// for its removal would pass wrongly.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// One board and what the status command has to print for it. `board` holds board-sim's options,
// and `line` is the expected stdout without its newline.
struct StatusCase {
  // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> board;
  std::string line;
  bool answered = true;
  std::string why = "no board answered the status query";  // after "LINK: ", when not answered
};

class BoardSimStatusTest : public ::testing::TestWithParam<StatusCase> {};

// The line is the one the window shows, even for a board that did not answer; a script tells
// that case by the exit status and the note on stderr. A board's text reaches the terminal with
// its control characters written out.
TEST_P(BoardSimStatusTest, CliPrintsTheBoardsStatusLine) {
  const StatusCase& c = GetParam();
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), c.board);
  ASSERT_TRUE(board.started());
  Finished status = RunCli(runtime.path(), {"status", board.link()});
  EXPECT_EQ(status.out, c.line + "\n");
  if (c.answered) {
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_EQ(status.err, "");
  } else {
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_EQ(status.err, board.link() + ": " + c.why + "\n");
  }
}

// The version is one whole number, major times 100 plus minor, and the minor is printed without
// padding: 215 gives 2.15, and the default 104 gives 1.4. In the type cases the options hold real
// control bytes, while the expected text has doubled backslashes, because the output must show the
// escape as the four visible characters \x1b.
INSTANTIATE_TEST_SUITE_P(
    Boards, BoardSimStatusTest,
    ::testing::Values(
        StatusCase{"Plain",
                   {"--type", "1Z", "--version", "215", "--records", "12", "--capacity", "4000"},
                   "1Z:  ver 2.15   12/4000 records"},
        StatusCase{"Framed", {"--framed", "--record-count", "7"}, "1Q:  ver 1.4   7/4000 records"},
        StatusCase{"Silent", {"--silent", "b#"}, "????:  ver 0.0   0/0 records", false},
        StatusCase{"NoRecords", {"--records", "0"}, "1Q:  ver 1.4   0/4000 records"},
        StatusCase{"ControlsInTheType",
                   {"--type", "1Q\x1b[2J\nTrying x...Found!"},
                   "1Q\\x1b[2J\\nTrying x...Found!:  ver 1.4   0/4000 records"},
        StatusCase{"NotUnderstood",
                   {"--type", "north\x1b]0;t\x07"},
                   "????:  ver 0.0   0/0 records",
                   false,
                   "the status reply was not understood: \"north\\x1b]0;t\\x07,104,0,4000\""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// What a board took from the host is kept for comparison between hosts: every byte, in order.
TEST(BoardSim, WritesTheBytesItReceived) {
  ScratchFolder runtime;
  const std::string received = runtime.path() + "/received.bin";
  BoardSimProcess board(runtime.path(), {"--dump-received", received});
  ASSERT_TRUE(board.started());
  EXPECT_EQ(RunCli(runtime.path(), {"status", board.link()}).exitCode, 0);
  EXPECT_EQ(RunCli(runtime.path(), {"send-g", board.link()}).exitCode, 0);
  // The dump is read only after board-sim has ended, so a byte still on its way to the file can't
  // be missed.
  EXPECT_EQ(board.terminate(), 0);
  std::ifstream file(received, std::ios::binary);
  // The status query sends "b#" and send-g sends "g". The comparison is exact, so an extra byte
  // from either run, or a dump restarted between the two, would fail it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "b#g");
}

// Each way an operator or a session stops board-sim: it exits cleanly and takes its link along.
struct StopCase {
  const char* name;
  int signal;
};

class BoardSimStopTest : public ::testing::TestWithParam<StopCase> {};

// The same steps run for each signal. By default all three kill a process outright, so the exit
// status 0 and the removed link depend on board-sim handling them.
TEST_P(BoardSimStopTest, ItsPortIsListedAndGoesWithIt) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--name", "field-board"});
  ASSERT_TRUE(board.started());
  EXPECT_EQ(board.link(), runtime.path() + "/doraviz/ports/field-board");
  Finished ports = RunCli(runtime.path(), {"ports"});
  EXPECT_EQ(ports.exitCode, 0);
  // The newline in the search makes the listed path end there, so a longer name starting with
  // "field-board" would not match. The search after the stop leaves it out, so that no mention of
  // the path passes.
  EXPECT_NE(ports.out.find(board.link() + "\n"), std::string::npos) << ports.out;

  EXPECT_EQ(board.terminate(GetParam().signal), 0);
  EXPECT_FALSE(Exists(board.link()));
  ports = RunCli(runtime.path(), {"ports"});
  EXPECT_EQ(ports.out.find(board.link()), std::string::npos) << ports.out;
}

INSTANTIATE_TEST_SUITE_P(Signals, BoardSimStopTest,
                         ::testing::Values(StopCase{"Interrupt", SIGINT},
                                           StopCase{"Terminate", SIGTERM},
                                           StopCase{"HangUp", SIGHUP}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct BadOptionCase {
  const char* name;
  std::vector<std::string> options;
};

class BoardSimBadOptionTest : public ::testing::TestWithParam<BadOptionCase> {};

// RunProgram is used directly because no port is expected to appear. The time limit matters if an
// option is wrongly accepted, since board-sim would then keep running.
TEST_P(BoardSimBadOptionTest, RefusesToStartAndPublishesNothing) {
  ScratchFolder runtime;
  std::vector<std::string> argv{DORAVIZ_BOARD_SIM};
  argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
  Finished run = RunProgram(argv, runtime.path(), std::chrono::seconds(10));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("bad value"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  // Even the ports folder must be absent, so a bad value has to be refused before anything is
  // created.
  EXPECT_FALSE(Exists(runtime.path() + "/doraviz/ports"));
}

// A slash in the name would point into another folder. The reply separates its fields with commas,
// so type "1Q,2" would turn four fields into five: 1Q,2,104,0,4000.
INSTANTIATE_TEST_SUITE_P(Options, BoardSimBadOptionTest,
                         ::testing::Values(BadOptionCase{"HiddenName", {"--name", ".board"}},
                                           BadOptionCase{"NameWithSlash", {"--name", "a/b"}},
                                           BadOptionCase{"TypeWithComma", {"--type", "1Q,2"}},
                                           BadOptionCase{"VersionNotANumber", {"--version=1.4"}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Unlike a silent board, a missing port leaves stdout empty: no placeholder line is printed.
TEST(BoardSim, PortThatDoesNotExist) {
  ScratchFolder runtime;
  const std::string missing = runtime.path() + "/doraviz/ports/nothing";
  Finished status = RunCli(runtime.path(), {"status", missing});
  EXPECT_EQ(status.exitCode, 1);
  EXPECT_EQ(status.err, missing + ": no such port\n");
  EXPECT_EQ(status.out, "");
}

TEST(BoardSim, PortHeldByAnotherProgram) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {});
  ASSERT_TRUE(board.started());
  std::string error;
  // The port is held by its device path while the command uses the link, so the conflict has to be
  // noticed on the device and not by comparing paths.
  auto held = PosixPort::Open(board.pty(), &error);  // through the device, not the link
  ASSERT_TRUE(held) << error;
  Finished status = RunCli(runtime.path(), {"status", board.link()});
  EXPECT_EQ(status.exitCode, 1);
  EXPECT_EQ(status.err, board.link() + ": the port is in use by another program\n");

  // Once the port is released the same query must succeed, which shows that the hold caused the
  // failure and that the refused attempt did not upset the board.
  held.reset();
  EXPECT_EQ(RunCli(runtime.path(), {"status", board.link()}).exitCode, 0);
}

TEST(BoardSim, BoardThatHangsUpFailsTheQueryAndLeaves) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--hang-up-after", "5"});
  ASSERT_TRUE(board.started());
  Finished status = RunCli(runtime.path(), {"status", board.link()});
  EXPECT_EQ(status.exitCode, 1);
  EXPECT_NE(status.err.find("reading the status reply failed"), std::string::npos) << status.err;
  // No signal is sent here: board-sim has to end by itself after hanging up. The link is checked
  // only after that exit, as it may still exist before.
  EXPECT_EQ(board.waitForExit(std::chrono::seconds(10)), 0);
  EXPECT_FALSE(Exists(board.link()));
}

}  // namespace
}  // namespace doraviz
