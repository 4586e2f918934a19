// firmware-all end to end: doraviz-cli sends one image to several board-sim loaders at once, each
// board taking exactly what firmware sends to it alone; a board that goes mid-image stops no other.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runs.h"
#include "core/link/board_commands.h"
#include "core/manage/firmware_update.h"
#include "core/parallel/firmware_at_once.h"
#include "core/platform/posix_port.h"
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

// What a board on its own took from `firmware IMAGE --yes`: every byte, in order.
std::string ReceivedFromFirmwareAlone(const std::string& runtime, const std::string& image,
                                      const std::vector<std::string>& options) {
  return test::ReceivedAlone(runtime, options, "firmware", {image, "--yes"},
                             std::chrono::seconds(60));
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

  Finished run = RunCli(runtime.path(), {"firmware-all", image, "--trace-dir", traces},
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
  const std::string alone = ReceivedFromFirmwareAlone(runtime.path(), image, {});
  // Alpha and gamma were asked for their status once more afterwards.
  const std::string laterStatus(board::kStatus);
  EXPECT_TRUE(test::ReadBytes(alphaDump) == ProbeAndStatus() + alone + laterStatus);
  EXPECT_TRUE(test::ReadBytes(gammaDump) == ProbeAndStatus() + alone + laterStatus);
  EXPECT_TRUE(test::ReadBytes(betaDump) ==
              ProbeAndStatus() + ReceivedFromFirmwareAlone(runtime.path(), image, goneMidImage));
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

  Finished confirmed = RunCli(runtime.path(), {"firmware-all", image, "--yes"});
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

  Finished run = RunCli(runtime.path(), {"firmware-all", image}, std::chrono::seconds(60));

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

// An empty image is refused in its own words before any port is touched.
TEST(FirmwareAllEndToEnd, AnEmptyImageTouchesNoPort) {
  ScratchFolder runtime;
  const std::string image = runtime.path() + "/empty.eeprom";
  test::WriteBytes(image, "");
  const std::string dump = runtime.path() + "/alpha.bin";
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--dump-received", dump});
  ASSERT_TRUE(alpha.started());

  Finished run = RunCli(runtime.path(), {"firmware-all", image, "--yes"});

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

  test::RunningProgram cli({DORAVIZ_CLI, "firmware-all", image, "--yes"}, runtime.path());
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
