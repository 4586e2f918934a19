// retrieve-all end to end: doraviz-cli against several board-sim boards at once, one of them
// unplugged in the middle of its records, one port held by another program, one port silent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <tuple>

#include "board_files.h"
#include "cli_runs.h"
#include "core/platform/posix_port.h"
#include "sim/board_config.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::FileOf;
using test::Finished;
using test::HasLine;
using test::LastLines;
using test::Lines;
using test::RunCli;
using test::ScratchFolder;

TEST(RetrieveAllEndToEnd, EveryBoardAtOnceEachFileAsRetrieveWritesIt) {
  ScratchFolder runtime;
  const std::vector<std::string> alphaOptions{"--name", "alpha", "--records", "300"};
  const std::vector<std::string> betaOptions{"--name",    "beta",        "--type",         "1R:x",
                                             "--records", "120",         "--record-width", "90",
                                             "--header",  "Other,Header"};
  BoardSimProcess alpha(runtime.path(), alphaOptions);
  BoardSimProcess beta(runtime.path(), betaOptions);
  // Unplugged after some 10,000 bytes in all: past the probe, the status, the header and the
  // 500 ms pause before the acknowledgement, some 850 ms into its records.
  BoardSimProcess gamma(runtime.path(),
                        {"--name", "gamma", "--records", "400", "--hang-up-after", "10033"});
  BoardSimProcess held(runtime.path(), {"--name", "held"});
  BoardSimProcess mute(runtime.path(), {"--name", "mute", "--silent", "a#"});
  for (const BoardSimProcess* board : {&alpha, &beta, &gamma, &held, &mute})
    ASSERT_TRUE(board->started());
  std::string error;
  auto holder = PosixPort::Open(held.pty(), &error);  // another program has this port
  ASSERT_TRUE(holder) << error;
  const std::string folder = runtime.path() + "/out/field-day";  // missing: created
  // The port list before the run: the board that hangs up takes its port away with it.
  const std::vector<std::string> listed = Lines(RunCli(runtime.path(), {"ports"}).out);
  // The same boards again in a runtime folder of their own, each retrieved on its own beside the
  // run.
  ScratchFolder aloneRuntime;
  BoardSimProcess alphaAlone(aloneRuntime.path(), alphaOptions);
  BoardSimProcess betaAlone(aloneRuntime.path(), betaOptions);
  ASSERT_TRUE(alphaAlone.started() && betaAlone.started());
  const std::string alphaAloneFile = aloneRuntime.file("alpha.csv");
  const std::string betaAloneFile = aloneRuntime.file("beta.csv");
  test::RunningProgram alphaRetrieve({DORAVIZ_CLI, "retrieve", alphaAlone.link(), alphaAloneFile},
                                     aloneRuntime.path());
  test::RunningProgram betaRetrieve({DORAVIZ_CLI, "retrieve", betaAlone.link(), betaAloneFile},
                                    aloneRuntime.path());

  Finished run = RunCli(runtime.path(), {"retrieve-all", folder}, std::chrono::seconds(60));

  EXPECT_EQ(run.exitCode, 1) << run.err;
  // The probe log in the order of the port list, as find prints it. Ports of the machine itself
  // may come first; they are probed too, and say what they say.
  std::vector<std::string> log = Lines(run.out);
  ASSERT_GE(log.size(), listed.size()) << run.out;
  log.resize(listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    const std::string name = std::filesystem::path(listed[i]).filename().string();
    const std::string outcome = name == "held" ? "(err)" : name == "mute" ? "..." : "...Found!";
    if (listed[i].rfind(runtime.path(), 0) == 0)
      EXPECT_EQ(log[i], "Trying " + listed[i] + outcome + "\r");
    else
      EXPECT_EQ(log[i].rfind("Trying " + listed[i], 0), 0u) << log[i];
  }
  size_t logBytes = 0;
  for (const std::string& line : log) logBytes += line.size() + 1;

  const std::string alphaFile = FileOf(folder, "1Q", "alpha", ".csv");
  const std::string betaFile = FileOf(folder, "1R_x", "beta", ".csv");
  // The unplugged board's records are not all there: they are kept under the partial name, and no
  // file has the name of a complete board's file.
  const std::string gammaFile = FileOf(folder, "1Q", "gamma", ".partial.csv");
  ASSERT_NE(alphaFile, "");
  ASSERT_NE(betaFile, "");
  ASSERT_NE(gammaFile, "");
  EXPECT_EQ(FileOf(folder, "1Q", "gamma", ".csv"), "");
  const std::vector<std::string> lines = Lines(run.out.substr(logBytes));
  ASSERT_GE(lines.size(), 4u) << run.out;
  const std::vector<std::string> outcomes(lines.end() - 4, lines.end());
  EXPECT_EQ(outcomes[0], "Upload complete: 300 records uploaded to " + alphaFile);
  EXPECT_EQ(outcomes[1], "Upload complete: 120 records uploaded to " + betaFile);
  EXPECT_EQ(outcomes[2].rfind("Upload aborted: The upload ended after ", 0), 0u) << outcomes[2];
  EXPECT_NE(outcomes[2].find("the link was lost"), std::string::npos) << outcomes[2];
  EXPECT_NE(outcomes[2].find("the records received are in " + gammaFile), std::string::npos)
      << outcomes[2];
  EXPECT_EQ(outcomes[3], "2 of 3 boards uploaded completely; 1 port could not be opened");
  // The held port may hold a board: it is named, with the cause.
  EXPECT_NE(
      run.err.find(held.link() + ": cannot be opened: the port is in use by another program\n"),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find(alpha.link() + ": 1Q:  ver 1.4   300/4000 records\n"), std::string::npos);
  // Not a terminal: one line per board on stderr as it finishes.
  EXPECT_TRUE(std::regex_search(run.err, std::regex("alpha +1Q +300/300 +done\n"))) << run.err;
  EXPECT_TRUE(std::regex_search(run.err, std::regex("gamma +1Q +[0-9]+/400 +failed: "))) << run.err;

  // Each complete file holds the bytes that retrieve writes for the same board.
  for (const auto& [retrieve, file, alone] : {std::tuple{&alphaRetrieve, alphaFile, alphaAloneFile},
                                              std::tuple{&betaRetrieve, betaFile, betaAloneFile}}) {
    const Finished finished = retrieve->wait(std::chrono::seconds(60));
    ASSERT_EQ(finished.exitCode, 0) << finished.err;
    EXPECT_TRUE(test::ReadBytes(file) == test::ReadBytes(alone)) << file << " differs";
  }
  // The unplugged board's file holds what came before it went, in order, as retrieve keeps it:
  // the header line and as much of the records as the host had read when the board went (how
  // much depends on how busy the machine is).
  std::string sent;
  for (const std::string& record : sim::MakeRecords(400)) sent += record + "\r\n";
  const std::string whole = sim::BoardConfig{}.header + "\r" + test::TextModeBytes(sent);
  const std::optional<std::string> partial = test::ReadBytes(gammaFile);
  ASSERT_TRUE(partial);
  EXPECT_GT(partial->size(), sim::BoardConfig{}.header.size());
  EXPECT_LT(partial->size(), whole.size());
  EXPECT_EQ(*partial, whole.substr(0, partial->size()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 3);
}

// A board published under a second name (a link beside board-sim's own to the same terminal) is
// one board: worked once, under the name listed first, where two workers used to collide on its
// port. --only chooses by name, and then the board is worked under the name it chose.
TEST(RetrieveAllEndToEnd, TwoNamesOfOneBoardAreWorkedOnce) {
  ScratchFolder runtime;
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--records", "30"});
  BoardSimProcess beta(runtime.path(), {"--name", "beta", "--records", "20"});
  ASSERT_TRUE(alpha.started() && beta.started());
  const std::string zeta = std::filesystem::path(alpha.link()).parent_path().string() + "/zeta";
  ASSERT_EQ(symlink(alpha.pty().c_str(), zeta.c_str()), 0);
  const std::vector<std::string> listed = Lines(RunCli(runtime.path(), {"ports"}).out);
  ASSERT_NE(std::find(listed.begin(), listed.end(), zeta), listed.end());  // listed as it is

  const std::string folder = runtime.path() + "/all";
  Finished all = RunCli(runtime.path(), {"retrieve-all", folder}, std::chrono::seconds(60));
  EXPECT_EQ(all.err.find("cannot be opened"), std::string::npos) << all.err;
  EXPECT_EQ(all.out.find("Trying " + zeta), std::string::npos) << all.out;
  EXPECT_EQ(Lines(all.out).back(), "2 of 2 boards uploaded completely") << all.out;
  EXPECT_NE(FileOf(folder, "1Q", "alpha", ".csv"), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);

  const std::string chosen = runtime.path() + "/chosen";
  Finished only =
      RunCli(runtime.path(), {"retrieve-all", "--only", "ze*", chosen}, std::chrono::seconds(60));
  EXPECT_EQ(only.exitCode, 0) << only.err;
  EXPECT_EQ(Lines(only.out).front(), "Trying " + zeta + "...Found!\r") << only.out;
  EXPECT_EQ(Lines(only.out).back(), "1 of 1 boards uploaded completely") << only.out;
  EXPECT_NE(FileOf(chosen, "1Q", "zeta", ".csv"), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(chosen), {}), 1);
}

// A file already there under the name the run would choose, for any second the run may start in,
// is left as it was, and so is another run's partial file: the board's records go under the next
// free name.
TEST(RetrieveAllEndToEnd, FileOfTheChosenNameIsNeverReplaced) {
  ScratchFolder runtime;
  BoardSimProcess alpha(runtime.path(), {"--name", "alpha", "--records", "40"});
  ASSERT_TRUE(alpha.started());
  const std::string folder = runtime.path() + "/out";
  std::filesystem::create_directories(folder);
  std::vector<std::string> planted;
  const std::time_t now = std::time(nullptr);
  for (std::time_t at = now - 1; at <= now + 20; ++at) {
    std::tm local{};
    localtime_r(&at, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string name = folder + "/1Q_alpha_" + stamp;
    planted.push_back(name + ".csv");
    planted.push_back(name + "-2.partial.csv");
  }
  for (const std::string& path : planted) test::WriteBytes(path, "yesterday's records");

  Finished run = RunCli(runtime.path(), {"retrieve-all", folder}, std::chrono::seconds(60));

  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const std::string& path : planted)
    EXPECT_EQ(test::ReadBytes(path), "yesterday's records") << path;
  // Neither the taken name nor the one whose partial file is taken: the third.
  const std::string written = FileOf(folder, "1Q", "alpha", "-3.csv");
  ASSERT_NE(written, "") << run.out;
  EXPECT_NE(run.out.find("Upload complete: 40 records uploaded to " + written), std::string::npos)
      << run.out;
  EXPECT_EQ(test::ReadBytes(written), test::WholeRecordsFile(40));
}

TEST(RetrieveAllEndToEnd, NoBoardFoundOrNoFolderGivenFails) {
  ScratchFolder runtime;
  BoardSimProcess mute(runtime.path(), {"--name", "mute", "--silent", "a#"});
  ASSERT_TRUE(mute.started());

  Finished none = RunCli(runtime.path(), {"retrieve-all", runtime.path() + "/out"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.out.find("Trying " + mute.link() + "...\r\n"), std::string::npos) << none.out;
  EXPECT_NE(none.err.find("No board was found"), std::string::npos) << none.err;

  Finished usage = RunCli(runtime.path(), {"retrieve-all"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE(usage.err.find("usage: doraviz-cli retrieve-all DIR"), std::string::npos);

  test::WriteBytes(runtime.path() + "/taken", "a file, not a folder");
  Finished blocked = RunCli(runtime.path(), {"retrieve-all", runtime.path() + "/taken"});
  EXPECT_EQ(blocked.exitCode, 1);
  EXPECT_NE(blocked.err.find("cannot be created"), std::string::npos) << blocked.err;
  EXPECT_EQ(blocked.out, "");  // refused before any port was touched
}

// A board's text reaches the terminal with its control characters written out: one whose type
// would clear the screen and print a probe line of its own, one whose status is not understood.
// Their files keep readable names, and a board whose count is not known shows none.
TEST(RetrieveAllEndToEnd, ABoardsTextIsWrittenOutAndItsFileNamedReadably) {
  ScratchFolder runtime;
  BoardSimProcess faking(runtime.path(), {"--name", "faking", "--type",
                                          "1Q\x1b[2J\nTrying x...Found!", "--records", "3"});
  BoardSimProcess north(runtime.path(),
                        {"--name", "north-01", "--type", "north\x1b]0;t\x07", "--records", "2"});
  ASSERT_TRUE(faking.started());
  ASSERT_TRUE(north.started());
  const std::string folder = runtime.path() + "/out";

  Finished run = RunCli(runtime.path(), {"retrieve-all", folder}, std::chrono::seconds(60));

  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const std::string* text : {&run.out, &run.err}) {
    EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
    EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
  }
  EXPECT_FALSE(HasLine(run.out, "Trying x...Found!:  ver 1.4   3/4000 records")) << run.out;
  EXPECT_TRUE(HasLine(
      run.out, faking.link() + ": 1Q\\x1b[2J\\nTrying x...Found!:  ver 1.4   3/4000 records"))
      << run.out;
  EXPECT_TRUE(HasLine(run.out, north.link() + ": ????:  ver 0.0   0/0 records")) << run.out;
  const std::string fakingFile =
      FileOf(folder, "1Q_\\[2J_Trying x\\.\\.\\.Found!", "faking", ".csv");
  const std::string northFile = FileOf(folder, "unknown", "north-01", ".csv");
  ASSERT_NE(fakingFile, "");
  ASSERT_NE(northFile, "");
  EXPECT_TRUE(HasLine(run.out, "Upload complete: 3 records uploaded to " + fakingFile)) << run.out;
  EXPECT_TRUE(HasLine(run.out, "Upload complete: 2 records uploaded to " + northFile)) << run.out;
  EXPECT_TRUE(std::regex_search(
      run.err, std::regex("faking +1Q\\\\x1b\\[2J\\\\nTrying x\\.\\.\\.Found! +3/3 +done\n")))
      << run.err;
  EXPECT_TRUE(std::regex_search(run.err, std::regex("north-01 +\\?\\?\\?\\? +2/\\? +done\n")))
      << run.err;
}

// Too many boards for the file descriptors the process may open: each board that fails says why,
// whichever step ran out, and each file that took its name counts as written, also when its folder
// could then not be flushed. Which boards fail depends on how the workers meet; what each says
// does not.
TEST(RetrieveAllEndToEnd, OutOfFileDescriptorsEveryFailureKeepsItsCause) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime takes descriptors of its own as the program runs (a pipe for each
  // check that memory can be read, which its check of an object's type makes), so under it the
  // program cannot be the one that runs out: their checks fail first, on sound objects.
  GTEST_SKIP() << "the sanitizers need file descriptors of their own";
#endif
  ScratchFolder runtime;
  std::vector<std::unique_ptr<BoardSimProcess>> boards;
  for (int i = 1; i <= 8; ++i) {
    boards.push_back(std::make_unique<BoardSimProcess>(
        runtime.path(),
        std::vector<std::string>{"--name", "north-0" + std::to_string(i), "--records", "20"}));
    ASSERT_TRUE(boards.back()->started());
  }
  const std::string folder = runtime.path() + "/out";

  // Ten descriptors: the standard three and the program's own leave a few for eight boards, each
  // of which holds its port and its file at once.
  Finished run = test::RunProgram(
      {"/bin/sh", "-c", "ulimit -n 10 && exec \"$0\" \"$@\"", DORAVIZ_CLI, "retrieve-all", folder},
      runtime.path(), std::chrono::seconds(60));

  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string cause = "Too many open files";
  EXPECT_NE((run.out + run.err).find(cause), std::string::npos) << run.out << run.err;
  std::string sent;
  for (const std::string& record : sim::MakeRecords(20)) sent += record + "\r\n";
  const std::string whole = sim::BoardConfig{}.header + "\r" + test::TextModeBytes(sent);
  size_t complete = 0, outcomes = 0;
  std::vector<std::string> written;
  const std::string done = "Upload complete: 20 records uploaded to ";
  for (const std::string& line : Lines(run.out)) {
    if (line.rfind(done, 0) == 0) {
      ++outcomes;
      ++complete;
      written.push_back(line.substr(done.size()));
      EXPECT_EQ(test::ReadBytes(written.back()), whole) << line;
    } else if (line.rfind("Upload aborted: ", 0) == 0 || line.rfind("File Open Error: ", 0) == 0) {
      ++outcomes;
      EXPECT_NE(line.find(cause), std::string::npos) << line;
    }
  }
  for (const std::string& line : Lines(run.err)) {
    if (line.find(": cannot be opened: ") == std::string::npos) continue;
    EXPECT_NE(line.find(cause), std::string::npos) << line;
  }
  // The summary counts what the outcome lines tell; the folder holds those files and no other.
  if (outcomes != 0) {
    const std::string summary = LastLines(run.out, 1).front();
    EXPECT_EQ(summary.rfind(std::to_string(complete) + " of " + std::to_string(outcomes) +
                                " boards uploaded completely",
                            0),
              0u)
        << run.out;
  }
  std::vector<std::string> inFolder;
  if (std::filesystem::is_directory(folder)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      inFolder.push_back(entry.path().string());
  }
  std::sort(inFolder.begin(), inFolder.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(inFolder, written);
}

}  // namespace
}  // namespace doraviz
