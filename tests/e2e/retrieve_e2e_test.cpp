// The record upload and the probe end to end: doraviz-cli against board-sim on a pseudo-terminal,
// in real time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "board_config.h"
#include "board_sim_process.h"

namespace doraviz::e2e {
namespace {

// Runs doraviz-cli against a freshly started board-sim and judges it by exit code, printed text
// and, for an upload, the file left behind. The board has to be up first, because its port goes
// into the command line or the expected log. ReadAll opens in binary mode so that no line end
// changes before the comparison.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RetrieveEndToEnd, FileHoldsEveryByteTheBoardSentWithLfExpanded) {
  RuntimeFolder folder;
  BoardSimProcess board({"--records", "4000", "--name", "retrieve-e2e"});
  ASSERT_FALSE(board.port().empty()) << "board-sim did not start";
  const std::string path = folder.file("records.csv");

  CliRun run = RunCli({"retrieve", board.port(), path}, folder.file(""));

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Upload complete: 4000 records uploaded to " + path + "\n");
  std::string expected = sim::BoardConfig{}.header + "\r";
  // A record is sent with CR LF after it and the file holds that LF as CR LF, hence CR CR LF; the
  // header's lone CR stays single.
  for (const std::string& record : sim::MakeRecords(4000)) expected += record + "\r\r\n";
  const std::string file = ReadAll(path);
  EXPECT_EQ(file.size(), expected.size());
  EXPECT_TRUE(file == expected) << "the file differs from the board's bytes";
}

TEST(FindEndToEnd, ProbeLogNamesTheSimulatedBoard) {
  RuntimeFolder folder;
  BoardSimProcess board({"--name", "find-e2e"});
  ASSERT_FALSE(board.port().empty()) << "board-sim did not start";

  CliRun run = RunCli({"find"}, folder.file(""));

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Trying " + board.port() + "...Found!\r\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace doraviz::e2e
