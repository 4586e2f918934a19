// The record upload and the probe end to end: doraviz-cli against board-sim on a pseudo-terminal,
// in real time.
#include <gtest/gtest.h>

#include <chrono>

#include "core/platform/output_file.h"
#include "sim/board_config.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::Finished;
using test::RunProgram;
using test::ScratchFolder;

TEST(RetrieveEndToEnd, FileHoldsEveryByteTheBoardSentWithLfExpanded) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--records", "4000", "--name", "retrieve-e2e"});
  ASSERT_TRUE(board.started());
  const std::string path = runtime.path() + "/records.csv";

  // About 125 kB at 115200 baud: some 11 s on the wire.
  Finished run = RunProgram({DORAVIZ_CLI, "retrieve", board.link(), path}, runtime.path(),
                            std::chrono::seconds(60));

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Upload complete: 4000 records uploaded to " + path + "\n");
  std::string sent;
  for (const std::string& record : sim::MakeRecords(4000)) sent += record + "\r\n";
  const std::string expected = sim::BoardConfig{}.header + "\r" + test::TextModeBytes(sent);
  const std::optional<std::string> file = test::ReadBytes(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), expected.size());
  EXPECT_TRUE(*file == expected) << "the file differs from the bytes the board sent";
}

TEST(RetrieveEndToEnd, BoardUnpluggedMidDataKeepsWhatCameBesideTheFileAndFails) {
  ScratchFolder runtime;
  // The status reply, the header reply of 30 bytes and the acknowledgement of 3 come first; the
  // board goes some 10,000 bytes into the records, some 870 ms into the data.
  BoardSimProcess board(runtime.path(), {"--records", "400", "--hang-up-after", "10033"});
  ASSERT_TRUE(board.started());
  const std::string path = runtime.path() + "/records.csv";

  Finished run = RunProgram({DORAVIZ_CLI, "retrieve", board.link(), path}, runtime.path());

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Upload aborted: The upload ended after "), std::string::npos) << run.err;
  EXPECT_NE(
      run.err.find("the link was lost (board unplugged?); " + path +
                   " was left as it was; the records received are in " + PartialFileName(path)),
      std::string::npos)
      << run.err;
  EXPECT_FALSE(test::ReadBytes(path)) << "records that are not all there took the file's name";
  // What the port delivered before it failed is in the partial file, in order, after the header
  // line.
  // What was still waiting in the pseudo-terminal when the board dropped off is gone with it, as
  // with a real adapter: how much that is depends on how busy the machine is, so it is not
  // counted here.
  std::string sent;
  for (const std::string& record : sim::MakeRecords(400)) sent += record + "\r\n";
  const std::string whole =
      sim::BoardConfig{}.header + "\r" + test::TextModeBytes(sent.substr(0, 10000));
  const std::optional<std::string> file = test::ReadBytes(PartialFileName(path));
  ASSERT_TRUE(file);
  EXPECT_GT(file->size(), sim::BoardConfig{}.header.size());
  EXPECT_EQ(*file, whole.substr(0, file->size()));
}

// On a terminal the progress is drawn on stderr, and the line it is drawn on is ended once the
// upload is: nothing is drawn after it, so the shell's prompt starts a line of its own.
TEST(RetrieveEndToEnd, ProgressOnATerminalEndsWithItsLine) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--records", "400"});
  ASSERT_TRUE(board.started());
  const std::string path = runtime.path() + "/records.csv";

  Finished run = test::RunProgramWithTerminalStderr({DORAVIZ_CLI, "retrieve", board.link(), path},
                                                    runtime.path());

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Upload complete: 400 records uploaded to " + path + "\n");
  EXPECT_NE(run.err.find("\r400/400"), std::string::npos) << run.err;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.substr(run.err.rfind("\r")), "\r400/400\n");
}

TEST(FindEndToEnd, ProbeLogNamesTheSimulatedBoard) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--name", "find-e2e"});
  ASSERT_TRUE(board.started());

  Finished run = RunProgram({DORAVIZ_CLI, "find"}, runtime.path());

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Trying " + board.link() + "...Found!\r\n"), std::string::npos) << run.out;
}

TEST(FindEndToEnd, NoBoardAnsweringExitsWithOne) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--name", "mute", "--silent", "a#"});
  ASSERT_TRUE(board.started());

  Finished run = RunProgram({DORAVIZ_CLI, "find"}, runtime.path());

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("Trying " + board.link() + "...\r\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace doraviz
