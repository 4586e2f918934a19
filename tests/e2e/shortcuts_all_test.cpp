// shortcuts-all end to end: doraviz-cli downloads one shortcut file to several board-sim boards at
// once, each board taking exactly what shortcuts sends to it alone.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runs.h"
#include "core/platform/posix_port.h"
#include "core/protocol/board_commands.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::Finished;
using test::HasLine;
using test::Lines;
using test::ProbeAndStatus;
using test::RunCli;
using test::ScratchFolder;

// Starts several board-sim processes in one scratch folder, runs shortcuts-all once over them, and
// checks the exit code, both output streams and what the boards recorded. The yardstick for the
// bytes is a separate run of plain shortcuts: a board must have received the probe and status
// commands followed by exactly that run's bytes. Boards are terminated before their dump and
// species files are read, so nothing is still being written. The tests cover a full success, one
// board failing among others, and refusals that reach no board.
constexpr const char* kTableFile =
    "AB,Salmon\r\n,Brown Trout \t\r\nEF,ABCDEFGHIJKLMNOPQRSTUVWXYZ123\n";
// Label, code and name, separated by tabs. The blank and tab after "Brown Trout" are gone, but the
// long name is printed with all 29 characters although the boards hold only 20 of them.
constexpr const char* kTablePrinted =
    "A\tAB\tSalmon\n"
    "B\t\tBrown Trout\n"
    "C\tEF\tABCDEFGHIJKLMNOPQRSTUVWXYZ123\n";

// What a board on its own takes from `shortcuts FILE`, run beside the test's own run.
test::AloneRun ShortcutsAlone(const std::string& file, const std::vector<std::string>& options) {
  return test::AloneRun(options, "shortcuts", {file}, std::chrono::seconds(30));
}

TEST(ShortcutsAllEndToEnd, EveryBoardTakesWhatShortcutsSendsIt) {
  ScratchFolder runtime;
  const std::string file = runtime.path() + "/table.bcf";
  test::WriteBytes(file, kTableFile);
  const std::string alphaDump = runtime.path() + "/alpha.bin";
  const std::string betaDump = runtime.path() + "/beta.bin";
  const std::string betaHeld = runtime.path() + "/beta.txt";
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--dump-received", alphaDump});
  BoardSimProcess beta(runtime.path(), {"--name", "beta", "--type", "1R:x", "--dump-received",
                                        betaDump, "--species-file", betaHeld});
  BoardSimProcess mute(runtime.path(), {"--name", "mute", "--silent", "a#"});
  for (const BoardSimProcess* board : {&alpha, &beta, &mute}) ASSERT_TRUE(board->started());
  test::AloneRun alone = ShortcutsAlone(file, {});

  Finished run = RunCli(runtime.path(), {"shortcuts-all", file}, std::chrono::seconds(60));

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind(kTablePrinted, 0), 0u) << run.out;
  EXPECT_TRUE(HasLine(run.out, "Trying " + alpha.link() + "...Found!\r")) << run.out;
  EXPECT_TRUE(HasLine(run.out, "Trying " + mute.link() + "...\r")) << run.out;
  EXPECT_TRUE(HasLine(run.out, alpha.link() + ": 1Q:  ver 1.4   0/4000 records")) << run.out;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{alpha.link() + " 1Q: Species Download: Download complete",
                                      beta.link() + " 1R:x: Species Download: Download complete",
                                      "2 of 2 boards took the species table"}));
  // Not a terminal: one line per board on stderr as it finishes, the mute port left out.
  EXPECT_TRUE(std::regex_search(run.err, std::regex("alpha +1Q +3/3 +done\n"))) << run.err;
  EXPECT_TRUE(std::regex_search(run.err, std::regex("beta +1R:x +3/3 +done\n"))) << run.err;
  EXPECT_EQ(run.err.find("mute"), std::string::npos) << run.err;

  ASSERT_EQ(alpha.terminate(), 0);
  ASSERT_EQ(beta.terminate(), 0);
  EXPECT_EQ(test::ReadBytes(betaHeld), "AB,Salmon\n,Brown Trout\nEF,ABCDEFGHIJKLMNOPQRST\n");
  const std::string received = alone.received();
  EXPECT_EQ(test::ReadBytes(alphaDump), ProbeAndStatus() + received);
  EXPECT_EQ(test::ReadBytes(betaDump), ProbeAndStatus() + received);
}

TEST(ShortcutsAllEndToEnd, ABoardThatStopsAnsweringFailsAloneAndIsNamed) {
  ScratchFolder runtime;
  const std::string file = runtime.path() + "/table.bcf";
  test::WriteBytes(file, kTableFile);
  const std::string alphaHeld = runtime.path() + "/alpha.txt";
  const std::string betaDump = runtime.path() + "/beta.bin";
  const std::string gammaHeld = runtime.path() + "/gamma.txt";
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--species-file", alphaHeld});
  // Answers "f", the version, the count and the first entry, then falls silent.
  const std::vector<std::string> refusing{"--species-handshakes", "4"};
  BoardSimProcess beta(
      runtime.path(), {"--name", "beta", "--species-handshakes", "4", "--dump-received", betaDump});
  BoardSimProcess gamma(runtime.path(), {"--name", "gamma", "--species-file", gammaHeld});
  BoardSimProcess taken(runtime.path(), {"--name", "taken"});
  for (const BoardSimProcess* board : {&alpha, &beta, &gamma, &taken})
    ASSERT_TRUE(board->started());
  std::string error;
  auto holder = PosixPort::Open(taken.pty(), &error);  // another program has this port
  ASSERT_TRUE(holder) << error;
  // A board that falls silent alike, on its own; both wait out the same handshake time-out.
  test::AloneRun alone = ShortcutsAlone(file, refusing);

  Finished run = RunCli(runtime.path(), {"shortcuts-all", file}, std::chrono::seconds(60));

  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 4u) << run.out;
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{
                alpha.link() + " 1Q: Species Download: Download complete",
                beta.link() + " 1Q: Species Download: Timeout waiting for handshake",
                gamma.link() + " 1Q: Species Download: Download complete",
                "2 of 3 boards took the species table; 1 port could not be opened"}));
  EXPECT_NE(
      run.err.find(taken.link() + ": cannot be opened: the port is in use by another program\n"),
      std::string::npos)
      << run.err;
  EXPECT_TRUE(std::regex_search(
      run.err, std::regex("beta +1Q +1/3 +failed: Timeout waiting for handshake\n")))
      << run.err;

  ASSERT_EQ(alpha.terminate(), 0);
  ASSERT_EQ(beta.terminate(), 0);
  ASSERT_EQ(gamma.terminate(), 0);
  for (const std::string& held : {alphaHeld, gammaHeld})
    EXPECT_EQ(test::ReadBytes(held), "AB,Salmon\n,Brown Trout\nEF,ABCDEFGHIJKLMNOPQRST\n") << held;
  // The board that fell silent got what shortcuts sends such a board on its own.
  EXPECT_EQ(test::ReadBytes(betaDump), ProbeAndStatus() + alone.received());
}

TEST(ShortcutsAllEndToEnd, RefusalsBeforeAnyBoardIsTouched) {
  ScratchFolder runtime;
  const std::string dump = runtime.path() + "/received.bin";
  BoardSimProcess board(runtime.path(), {"--name", "solo", "--dump-received", dump});
  BoardSimProcess mute(runtime.path(), {"--name", "mute", "--silent", "a#"});
  ASSERT_TRUE(board.started());
  ASSERT_TRUE(mute.started());
  const std::string missing = runtime.path() + "/missing.bcf";
  // A code that leaves no room for the entry's line in the board's buffer.
  const std::string tooLong = runtime.path() + "/too-long.bcf";
  test::WriteBytes(tooLong, "AB,Salmon\n" + std::string(253, 'X') + ",Trout\n");

  // A file that is not text, and a name the board's Windows-1252 cannot hold.
  const std::string utf16 = runtime.path() + "/utf16.bcf";
  test::WriteBytes(utf16, std::string("\xFF\xFE"
                                      "A\0B\0,\0x\0\n\0",
                                      12));
  const std::string polish = runtime.path() + "/polish.bcf";
  test::WriteBytes(polish, "LB,\u0141ab\u0119d\u017a\n");

  // The same words and exit code as shortcuts for a file it cannot read or a table it refuses.
  for (const std::string& file : {missing, tooLong, utf16, polish}) {
    SCOPED_TRACE(file);
    Finished all = RunCli(runtime.path(), {"shortcuts-all", file});
    Finished one = RunCli(runtime.path(), {"shortcuts", board.link(), file});
    EXPECT_EQ(all.exitCode, 1);
    EXPECT_EQ(all.exitCode, one.exitCode);
    EXPECT_EQ(all.out, one.out);
    EXPECT_EQ(all.err, one.err);
    EXPECT_NE(all.err, "");
  }

  Finished usage = RunCli(runtime.path(), {"shortcuts-all"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE(usage.err.find("usage: doraviz-cli shortcuts-all FILE"), std::string::npos);

  ASSERT_EQ(board.terminate(), 0);
  EXPECT_EQ(test::ReadBytes(dump), "");  // refused before any port was touched

  // With the only board gone, the silent port is all there is.
  const std::string file = runtime.path() + "/table.bcf";
  test::WriteBytes(file, kTableFile);
  Finished none = RunCli(runtime.path(), {"shortcuts-all", file});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out.rfind(kTablePrinted, 0), 0u) << none.out;
  EXPECT_TRUE(HasLine(none.out, "Trying " + mute.link() + "...\r")) << none.out;
  EXPECT_EQ(none.err, "No board was found on any port.\n");
}

}  // namespace
}  // namespace doraviz
