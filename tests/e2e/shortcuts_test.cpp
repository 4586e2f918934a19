// doraviz-cli shortcuts against board-sim on a real pseudo-terminal: the table is printed with its
// labels, goes to the board in lock-step, and the board holds it byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch_folder.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::Finished;
using test::RunProgram;
using test::ScratchFolder;

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Shortcuts, TheBoardHoldsTheTableSent) {
  ScratchFolder runtime;
  const std::string held = runtime.path() + "/held.txt";
  BoardSimProcess board(runtime.path(), {"--species-file", held});
  ASSERT_TRUE(board.started());
  const std::string file = runtime.path() + "/table.bcf";
  WriteBytes(file,
             "AB,Salmon\r\n,Brown Trout \t\r\nEF,ABCDEFGHIJKLMNOPQRSTUVWXYZ123\n\xC5L,\xC5land\n");

  Finished run = RunProgram({DORAVIZ_CLI, "shortcuts", board.link(), file}, runtime.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "A\tAB\tSalmon\n"
            "B\t\tBrown Trout\n"
            "C\tEF\tABCDEFGHIJKLMNOPQRSTUVWXYZ123\n"
            "D\t\u00c5L\t\u00c5land\n"
            "Species Download: Download complete\n");
  EXPECT_EQ(run.err, "");

  ASSERT_EQ(board.terminate(), 0);
  // Names shortened to 20 characters, every character one byte.
  EXPECT_EQ(ReadBytes(held), "AB,Salmon\n,Brown Trout\nEF,ABCDEFGHIJKLMNOPQRST\n\xC5L,\xC5land\n");
}

TEST(Shortcuts, FailuresGoToStderrAndSendNothing) {
  ScratchFolder runtime;
  const std::string held = runtime.path() + "/held.txt";
  BoardSimProcess board(runtime.path(), {"--species-file", held});
  ASSERT_TRUE(board.started());
  const std::string missing = runtime.path() + "/missing.bcf";
  const std::string omega = runtime.path() + "/omega.bcf";
  WriteBytes(omega, "AB,Salmon\n");

  Finished unreadable =
      RunProgram({DORAVIZ_CLI, "shortcuts", board.link(), missing}, runtime.path());
  EXPECT_EQ(unreadable.exitCode, 1);
  EXPECT_EQ(unreadable.out, "");
  EXPECT_EQ(unreadable.err, "doraviz: Can't open " + missing + ": no such file\n");

  // A FIFO that nothing writes to is refused at once, not waited on (the run is killed after its
  // time limit if it hangs, and then has no exit code).
  const std::string fifo = runtime.path() + "/fifo.bcf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Finished fromFifo = RunProgram({DORAVIZ_CLI, "shortcuts", board.link(), fifo}, runtime.path());
  EXPECT_EQ(fromFifo.exitCode, 1);
  EXPECT_EQ(fromFifo.out, "");
  EXPECT_EQ(fromFifo.err, "doraviz: Can't open " + fifo + ": not a regular file\n");

  // A UTF-16 file is not text: refused before the port is touched.
  const std::string utf16 = runtime.path() + "/utf16.bcf";
  WriteBytes(utf16, std::string("\xFF\xFE"
                                "A\0B\0,\0x\0\n\0",
                                12));
  Finished fromUtf16 = RunProgram({DORAVIZ_CLI, "shortcuts", board.link(), utf16}, runtime.path());
  EXPECT_EQ(fromUtf16.exitCode, 1);
  EXPECT_EQ(fromUtf16.out, "");
  EXPECT_EQ(fromUtf16.err, "doraviz: Can't read " + utf16 +
                               ": not a text file (it holds NUL bytes, as a UTF-16 or binary file "
                               "does). Save it as UTF-8 or Windows-1252 text.\n");

  const std::string noPort = runtime.path() + "/doraviz/ports/nothing";
  Finished portless = RunProgram({DORAVIZ_CLI, "shortcuts", noPort, omega}, runtime.path());
  EXPECT_EQ(portless.exitCode, 1);
  EXPECT_EQ(portless.out, "A\tAB\tSalmon\n");
  EXPECT_EQ(portless.err,
            "Species Download: Could not open COM port\n" + noPort + ": no such port\n");

  Finished usage = RunProgram({DORAVIZ_CLI, "shortcuts", board.link()}, runtime.path());
  EXPECT_EQ(usage.exitCode, 2);

  ASSERT_EQ(board.terminate(), 0);
  EXPECT_EQ(ReadBytes(held), "");
}

// Species names in their own letters: each file's names as shown (UTF-8 on stdout) and the
// Windows-1252 bytes the board holds, or the refusal that sends nothing.
TEST(Shortcuts, NamesReachTheBoardInWindows1252) {
  struct Case {
    const char* name;
    std::string file;
    std::string out;   // the table as printed, before the outcome
    std::string held;  // the board's table, a line each
    std::string err;
  };
  const Case cases[] = {
      {"Utf8", "GF,Gr\u00fcnfink\nEU,\u20acuro \u0153il\n",
       "A\tGF\tGr\u00fcnfink\nB\tEU\t\u20acuro \u0153il\n", "GF,Gr\xFCnfink\nEU,\x80uro \x9Cil\n",
       ""},
      {"Utf8WithByteOrderMark", "\xEF\xBB\xBFGF,Gr\u00fcnfink\r\n", "A\tGF\tGr\u00fcnfink\n",
       "GF,Gr\xFCnfink\n", ""},
      {"Latin1", "GF,Gr\xFCnfink\n\xC5L,\xC5land\n",
       "A\tGF\tGr\u00fcnfink\nB\t\u00c5L\t\u00c5land\n", "GF,Gr\xFCnfink\n\xC5L,\xC5land\n", ""},
      {"Windows1252Only", "EU,\x80uro \x9Cil\n", "A\tEU\t\u20acuro \u0153il\n",
       "EU,\x80uro \x9Cil\n", ""},
      {"Mixed", "GF,Gr\u00fcnfink\n\xC5L,\xC5land\n",
       "A\tGF\tGr\u00c3\u00bcnfink\nB\t\u00c5L\t\u00c5land\n",
       "GF,Gr\xC3\xBCnfink\n\xC5L,\xC5land\n", ""},
      {"OutsideWindows1252", "GF,Gr\u00fcnfink\nLB,\u0141ab\u0119d\u017a\n",
       "A\tGF\tGr\u00fcnfink\nB\tLB\t\u0141ab\u0119d\u017a\n", "",
       "Species Download: Entry B (code \"LB\") holds \"\u0141\" (U+0141), which the board cannot "
       "store: it takes the characters of Windows-1252 only. Nothing was sent to the board.\n"},
  };
  // Every case at once, each with a board of its own.
  struct Running {
    ScratchFolder runtime;
    std::string held, received;
    std::unique_ptr<BoardSimProcess> board;
    std::unique_ptr<test::RunningProgram> cli;
  };
  std::vector<std::unique_ptr<Running>> runs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Running& running = *runs.emplace_back(std::make_unique<Running>());
    running.held = running.runtime.path() + "/held.txt";
    running.received = running.runtime.path() + "/received.bin";
    running.board = std::make_unique<BoardSimProcess>(
        running.runtime.path(), std::vector<std::string>{"--species-file", running.held,
                                                         "--dump-received", running.received});
    ASSERT_TRUE(running.board->started());
    const std::string file = running.runtime.path() + "/table.bcf";
    WriteBytes(file, c.file);
    running.cli = std::make_unique<test::RunningProgram>(
        std::vector<std::string>{DORAVIZ_CLI, "shortcuts", running.board->link(), file},
        running.runtime.path());
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Running& running = *runs[i];
    SCOPED_TRACE(c.name);

    Finished run = running.cli->wait();
    const bool sent = c.err.empty();
    EXPECT_EQ(run.exitCode, sent ? 0 : 1) << run.err;
    EXPECT_EQ(run.out, c.out + (sent ? "Species Download: Download complete\n" : ""));
    EXPECT_EQ(run.err, c.err);
    ASSERT_EQ(running.board->terminate(), 0);
    EXPECT_EQ(ReadBytes(running.held), c.held);
    if (!sent) {
      EXPECT_EQ(ReadBytes(running.received), "");
    }
  }
}

// A file of more than 26 lines: the first 26 go to the board, and stderr says the rest was not.
TEST(Shortcuts, LinesAfterTheTwentySixthAreToldNotRead) {
  ScratchFolder runtime;
  const std::string held = runtime.path() + "/held.txt";
  BoardSimProcess board(runtime.path(), {"--species-file", held});
  ASSERT_TRUE(board.started());
  std::string lines, table, kept;
  for (int i = 1; i <= 30; ++i) {
    lines += "C" + std::to_string(i) + ",Name\n";
    if (i > 26) continue;
    table +=
        std::string(1, static_cast<char>('A' + i - 1)) + "\tC" + std::to_string(i) + "\tName\n";
    kept += "C" + std::to_string(i) + ",Name\n";
  }
  const std::string file = runtime.path() + "/thirty.bcf";
  WriteBytes(file, lines);

  Finished run = RunProgram({DORAVIZ_CLI, "shortcuts", board.link(), file}, runtime.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, table + "Species Download: Download complete\n");
  EXPECT_EQ(run.err,
            "doraviz: The file has more than 26 lines: the lines after the 26th were not "
            "read (a board holds 26 shortcuts).\n");
  ASSERT_EQ(board.terminate(), 0);
  EXPECT_EQ(ReadBytes(held), kept);
}

}  // namespace
}  // namespace doraviz
