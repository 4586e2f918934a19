// doraviz-cli shortcuts against board-sim on a real pseudo-terminal: the table is printed with its
// labels, goes to the board in lock-step, and the board holds it byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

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
  EXPECT_EQ(unreadable.err, "doraviz: Can't open " + missing + "\n");

  // A FIFO that nothing writes to is refused at once, not waited on (the run is killed after its
  // time limit if it hangs, and then has no exit code).
  const std::string fifo = runtime.path() + "/fifo.bcf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Finished fromFifo = RunProgram({DORAVIZ_CLI, "shortcuts", board.link(), fifo}, runtime.path());
  EXPECT_EQ(fromFifo.exitCode, 1);
  EXPECT_EQ(fromFifo.out, "");
  EXPECT_EQ(fromFifo.err, "doraviz: Can't open " + fifo + "\n");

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

}  // namespace
}  // namespace doraviz
