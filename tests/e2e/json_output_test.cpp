// --json end to end: doraviz-cli against board-sim on a pseudo-terminal. Standard output holds one
// JSON document and nothing else, whatever became of the board, and the exit code is the one the
// text run gives.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board_files.h"
#include "core/platform/output_file.h"
#include "core/receipt/sha256.h"
#include "doraviz_version.h"
#include "support/firmware_image.h"
#include "support/json_value.h"
#include "support/port_holders.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using test::BoardSimProcess;
using test::Finished;
using test::JsonArray;
using test::JsonValue;
using test::ParseJson;
using test::RunCli;
using test::ScratchFolder;
using test::WaitForSize;
using test::WholeRecordsFile;

// What stands behind the port a case names.
enum class Board {
  Good,       // board-sim with 30 records
  Unplugged,  // a port that is gone
  Held,       // board-sim, its device made exclusive by another program
  Silent,     // board-sim that does not answer the status query
};

// One row of the table. The test body is shared, so a row says what differs: the board's state,
// the words of the command, the results expected, and a function for members that belong to one
// command.
struct JsonCase {
  const char* name;
  Board board;
  // The command's words; "PORT", "FILE" and "IMAGE" are replaced by the port and the files.
  std::vector<std::string> args;
  int exitCode;
  // Compared only when the document has a "port" member; the rows for ports and find leave it
  // empty.
  const char* outcome;
  // Checks of the command's own members.
  std::function<void(const JsonValue&, const std::string& folder)> check = {};
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// JsonCase. A failing case is then shown by its name.
void PrintTo(const JsonCase& c, std::ostream* os) {
  *os << c.name;
}

// Holds no state: each case builds its folder, board and holder as locals of the test body.
class JsonOutputTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonOutputTest, StdoutHoldsOneDocument) {
  const JsonCase& c = GetParam();
  // Declared first so that it is destroyed last: the holder lets go, then the simulator goes, and
  // then the folder they were using.
  ScratchFolder runtime;
  std::vector<std::string> simOptions = {"--records", "30"};
  if (c.board == Board::Silent) simOptions.insert(simOptions.end(), {"--silent", "b#"});
  // Started for Board::Unplugged too; that case merely names another path in place of this board's
  // link.
  BoardSimProcess sim(runtime.path(), simOptions);
  ASSERT_TRUE(sim.started());
  std::unique_ptr<test::ExclusiveHolder> holder;
  if (c.board == Board::Held) {
    // The holder takes the device itself, while the command is given the link to it, so the
    // refusal must work through the link.
    holder = std::make_unique<test::ExclusiveHolder>(sim.pty());
    ASSERT_TRUE(holder->holds());
  }
  const std::string port =
      c.board == Board::Unplugged ? runtime.path() + "/doraviz/ports/gone" : sim.link();
  // Both input files are written for every row, whether its command reads them or not. TableSent
  // relies on these two lines and their order, ImageRead on the size of 600.
  test::WriteBytes(runtime.path() + "/table.bcf", "RB,Robin\nWR,Wren\n");
  test::WriteBytes(runtime.path() + "/new.eeprom", test::MakeImage(600));
  std::vector<std::string> args;
  // A placeholder is replaced only when it is the whole word, since the paths are not known until
  // the folder exists. Other words, such as "--json", pass through as they are.
  for (const std::string& word : c.args) {
    if (word == "PORT")
      args.push_back(port);
    else if (word == "FILE" || word == "TABLE" || word == "IMAGE")
      args.push_back(runtime.path() + (word == "FILE"    ? "/records.csv"
                                       : word == "TABLE" ? "/table.bcf"
                                                         : "/new.eeprom"));
    else
      args.push_back(word);
  }

  const Finished run = RunCli(runtime.path(), args, std::chrono::seconds(60));

  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  JsonValue doc;
  ASSERT_NO_THROW(doc = ParseJson(run.out)) << run.out;
  ASSERT_TRUE(doc.isObject());
  // The command is the first word that is not --json. For {"--json", "retrieve", ...} that is
  // args[1], "retrieve"; for {"status", "PORT", "--json"} it is args[0].
  EXPECT_EQ(doc["command"].str(), args[0] == "--json" ? args[1] : args[0]);
  // A document about no single port has neither the outcome nor the board members tested below, so
  // its row's own function does the checking and the test ends here.
  if (!doc.has("port")) {
    if (c.check) c.check(doc, runtime.path());
    return;
  }
  // The port is reported as it was given on the command line: the link, not the pseudo-terminal it
  // leads to.
  EXPECT_EQ(doc["port"].str(), port);
  EXPECT_EQ(doc["outcome"].str(), c.outcome) << doc["message"].str();
  EXPECT_TRUE(doc["adapter"].isNull());  // a pseudo-terminal has no adapter
  // send-g is left out although its outcome on a good board is "ok": its document has null for the
  // type, version, records and capacity, like that of a board that could not be reached.
  const bool answered = c.board == Board::Good && doc["command"].str() != "send-g";
  if (answered) {
    EXPECT_EQ(doc["type"].str(), "1Q");
    // The version is a plain number: 104 is the same version that the status line in StatusGood
    // shows as "ver 1.4".
    EXPECT_EQ(doc["version"].num(), 104);
    EXPECT_EQ(doc["records"].num(), 30);
    EXPECT_EQ(doc["capacity"].num(), 4000);
  } else {
    for (const char* field : {"type", "version", "records", "capacity"})
      EXPECT_TRUE(doc[field].isNull()) << field;
  }
  // The message is the line the text run shows, which stderr holds.
  EXPECT_FALSE(doc["message"].str().empty() && c.board != Board::Good);
  // A good board may leave the message empty, and then there is nothing to look for in stderr. For
  // the other boards the line above has already required a text.
  if (!doc["message"].str().empty()) {
    EXPECT_NE(run.err.find(doc["message"].str()), std::string::npos) << run.err;
  }
  // Runs for failed commands as well, so a row can say what its document still holds when the port
  // was refused.
  if (c.check) c.check(doc, runtime.path());
}

// Checks the document against the file on disk: size and hash are computed from the bytes read
// back, and those bytes are compared with the expected 30 records. A failed ASSERT returns from
// this helper alone, which is enough to keep the empty optional from being dereferenced.
void RetrievedWhole(const JsonValue& doc, const std::string& folder) {
  const std::string path = folder + "/records.csv";
  EXPECT_EQ(doc["file"].str(), path);
  EXPECT_EQ(doc["records_received"].num(), 30);
  EXPECT_TRUE(doc["partial_file"].isNull());
  const std::optional<std::string> file = test::ReadBytes(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, WholeRecordsFile(30));
  EXPECT_EQ(doc["bytes"].num(), static_cast<double>(file->size()));
  EXPECT_EQ(doc["sha256"].str(), Sha256Hex(*file));
}

// For a port that never opened: the document still names the file asked for, but its size and hash
// are null, while the record count is a real 0.
void NoRecordsFile(const JsonValue& doc, const std::string& folder) {
  EXPECT_EQ(doc["file"].str(), folder + "/records.csv");
  EXPECT_TRUE(doc["bytes"].isNull());
  EXPECT_TRUE(doc["sha256"].isNull());
  EXPECT_TRUE(doc["partial_file"].isNull());
  EXPECT_EQ(doc["records_received"].num(), 0);
}

// Positions are letters given in the order of the table's lines: "RB,Robin" is A and "WR,Wren" is
// B. ShortcutsHeld uses this check too, so the table must be in the document even when the board
// was never reached.
void TableSent(const JsonValue& doc, const std::string&) {
  ASSERT_EQ(doc["table"].array().size(), 2u);
  EXPECT_EQ(doc["table"][0]["position"].str(), "A");
  EXPECT_EQ(doc["table"][0]["code"].str(), "RB");
  EXPECT_EQ(doc["table"][0]["name"].str(), "Robin");
  EXPECT_EQ(doc["table"][1]["position"].str(), "B");
  EXPECT_EQ(doc["table"][1]["name"].str(), "Wren");
}

// Also used with the unplugged board, so these members must describe the image file and not depend
// on a board. The hash is taken from a second MakeImage(600), which has to give the same bytes as
// the one written to disk.
void ImageRead(const JsonValue& doc, const std::string& folder) {
  EXPECT_EQ(doc["image"].str(), folder + "/new.eeprom");
  EXPECT_EQ(doc["image_bytes"].num(), 600);
  EXPECT_EQ(doc["image_sha256"].str(), Sha256Hex(test::MakeImage(600)));
  EXPECT_TRUE(doc["checksum_ok"].boolean());
}

// Shared by ports, ports --long and find, whose documents differ: "outcome" and "found" are
// checked where they are present.
void ListsTheBoard(const JsonValue& doc, const std::string& folder) {
  bool listed = false;
  for (const JsonValue& port : doc["ports"].array()) {
    // The machine running the test may have ports of its own in the list; they are passed over.
    if (port["port"].str() != folder + "/doraviz/ports/board-sim") continue;
    listed = true;
    EXPECT_TRUE(port["adapter"].isNull());
    if (port.has("outcome")) {
      EXPECT_EQ(port["outcome"].str(), "ok");
      EXPECT_EQ(port["message"].str(), "Trying " + port["port"].str() + "...Found!");
    }
  }
  // Without this flag, a list that lacks the board would pass, since the loop would have checked
  // nothing.
  EXPECT_TRUE(listed);
  if (doc.has("found")) {
    ASSERT_EQ(doc["found"].array().size(), 1u);
    EXPECT_EQ(doc["found"][0].str(), folder + "/doraviz/ports/board-sim");
  }
}

// The last argument turns each row's name into the test's suffix, as in
// StdoutHoldsOneDocument/StatusGood. GoogleTest needs these names to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Commands, JsonOutputTest,
    ::testing::Values(
        JsonCase{"StatusGood",
                 Board::Good,
                 {"status", "PORT", "--json"},
                 0,
                 "ok",
                 [](const JsonValue& doc, const std::string&) {
                   EXPECT_EQ(doc["line"].str(), "1Q:  ver 1.4   30/4000 records");
                   EXPECT_EQ(doc["message"].str(), doc["line"].str());
                 }},
        JsonCase{"StatusUnplugged", Board::Unplugged, {"status", "--json", "PORT"}, 1, "unopened"},
        JsonCase{"StatusHeld", Board::Held, {"status", "PORT", "--json"}, 1, "unopened"},
        JsonCase{"StatusSilent", Board::Silent, {"status", "PORT", "--json"}, 1, "no-board"},
        // --json may stand before the command's name too.
        JsonCase{"RetrieveGood",
                 Board::Good,
                 {"--json", "retrieve", "PORT", "FILE"},
                 0,
                 "ok",
                 RetrievedWhole},
        JsonCase{"RetrieveUnplugged",
                 Board::Unplugged,
                 {"retrieve", "PORT", "FILE", "--json"},
                 1,
                 "unopened",
                 NoRecordsFile},
        JsonCase{"RetrieveHeld",
                 Board::Held,
                 {"retrieve", "PORT", "FILE", "--json"},
                 1,
                 "unopened",
                 NoRecordsFile},
        JsonCase{"ShortcutsGood",
                 Board::Good,
                 {"shortcuts", "PORT", "TABLE", "--json"},
                 0,
                 "ok",
                 TableSent},
        JsonCase{"ShortcutsHeld",
                 Board::Held,
                 {"shortcuts", "PORT", "TABLE", "--json"},
                 1,
                 "unopened",
                 TableSent},
        // The version check asks as soon as the simulated board is back (it restarts at once).
        JsonCase{"FirmwareGood",
                 Board::Good,
                 {"firmware", "PORT", "IMAGE", "--json", "--check-first", "300"},
                 0,
                 "ok",
                 ImageRead},
        JsonCase{"FirmwareUnplugged",
                 Board::Unplugged,
                 {"firmware", "PORT", "IMAGE", "--json"},
                 1,
                 "unopened",
                 ImageRead},
        JsonCase{"SendGGood", Board::Good, {"send-g", "PORT", "--json"}, 0, "ok"},
        JsonCase{"SendGHeld", Board::Held, {"send-g", "PORT", "--json"}, 1, "unopened"},
        JsonCase{"Ports", Board::Good, {"ports", "--json"}, 0, "", ListsTheBoard},
        JsonCase{"PortsLong", Board::Good, {"ports", "--long", "--json"}, 0, "", ListsTheBoard},
        JsonCase{"Find", Board::Good, {"find", "--json"}, 0, "", ListsTheBoard}),
    [](const auto& test) { return std::string(test.param.name); });

// Stopped in the middle of the data, the upload still ends with its document: stopped, with the
// records received so far, and the exit code of the signal.
TEST(JsonOutput, AStoppedUploadStillPrintsItsDocument) {
  ScratchFolder runtime;
  // Many more records than the other cases use, so that the upload is still running when the
  // signal arrives.
  BoardSimProcess board(runtime.path(), {"--records", "4000"});
  ASSERT_TRUE(board.started());
  const std::string path = runtime.path() + "/records.csv";
  test::RunningProgram cli({DORAVIZ_CLI, "retrieve", board.link(), path, "--json"}, runtime.path());
  // Waiting for data on disk, not for a fixed time, makes sure that records have arrived before
  // the stop. The count checked at the end could otherwise be 0.
  ASSERT_TRUE(WaitForSize(PartialFileName(path), 20000));
  cli.signal(SIGINT);
  const Finished run = cli.wait();

  // 130 is 128 plus 2, the number of SIGINT.
  EXPECT_EQ(run.exitCode, 130) << run.err;
  JsonValue doc;
  ASSERT_NO_THROW(doc = ParseJson(run.out)) << run.out;
  EXPECT_EQ(doc["outcome"].str(), "stopped");
  // The file named is left as it was; what came is in the partial file beside it.
  EXPECT_EQ(doc["message"].str(), "Upload aborted: " + path +
                                      " was left as it was; the records received so far are in " +
                                      PartialFileName(path));
  EXPECT_EQ(doc["file"].str(), path);
  EXPECT_EQ(doc["partial_file"].str(), PartialFileName(path));
  const std::optional<std::string> file = test::ReadBytes(PartialFileName(path));
  ASSERT_TRUE(file);
  // Hash and size describe the partial file, although "file" still names the one asked for.
  EXPECT_EQ(doc["sha256"].str(), Sha256Hex(*file));
  EXPECT_EQ(doc["bytes"].num(), static_cast<double>(file->size()));
  // How many records came depends on timing, so only the limits are tested: 0 would mean a stop
  // before the data, 4000 a finished upload.
  EXPECT_GT(doc["records_received"].num(), 0);
  EXPECT_LT(doc["records_received"].num(), 4000);
}

}  // namespace
}  // namespace doraviz

namespace doraviz {
namespace {

// The report's text less its four stamp lines, which follow "command".
std::string WithoutStamp(const std::string& report) {
  std::string rest;
  size_t at = 0;
  while (at < report.size()) {
    const size_t end = report.find('\n', at);
    // Each line keeps its newline, so the kept lines join up byte for byte. For "ab\ncd" the first
    // pass takes 3 characters and moves to 3; the second finds no newline, takes "cd" and ends the
    // loop.
    const std::string line = report.substr(at, end == std::string::npos ? end : end - at + 1);
    at = end == std::string::npos ? report.size() : end + 1;
    // rfind with position 0 tests whether the line starts with the key. The prefix includes
    // exactly two spaces, so a key of the same name nested deeper stays in the text; a change of
    // the report's indentation must be followed here.
    bool stamp = false;
    for (const char* key : {"started", "ended", "host", "doraviz_version"})
      stamp = stamp || line.rfind(std::string("  \"") + key + "\": ", 0) == 0;
    if (!stamp) rest += line;
  }
  return rest;
}

struct EveryBoardCase {
  const char* name;
  std::vector<std::string> args;  // after the command's name: "FOLDER", "TABLE", "IMAGE" replaced
  const char* runMember;          // a member of the run the document must hold
  std::function<void(const JsonValue& board, const std::string& folder)> check = {};
};
void PrintTo(const EveryBoardCase& c, std::ostream* os) {
  *os << c.name;
}

class EveryBoardJsonTest : public ::testing::TestWithParam<EveryBoardCase> {};

// One good board and one whose device another program holds: the document names both, the
// report is the document with its stamp, and the exit code says that a port could not be opened.
TEST_P(EveryBoardJsonTest, TheReportIsTheDocumentWithItsStamp) {
  const EveryBoardCase& c = GetParam();
  ScratchFolder runtime;
  // Both simulators run in one folder at the same time, so each needs its own name.
  BoardSimProcess good(runtime.path(), {"--records", "30", "--name", "good"});
  BoardSimProcess held(runtime.path(), {"--records", "30", "--name", "held"});
  ASSERT_TRUE(good.started() && held.started());
  test::ExclusiveHolder holder(held.pty());
  ASSERT_TRUE(holder.holds());
  test::WriteBytes(runtime.path() + "/table.bcf", "RB,Robin\n");
  test::WriteBytes(runtime.path() + "/new.eeprom", test::MakeImage(300));
  const std::string report = runtime.path() + "/report.json";
  std::vector<std::string> args;
  for (const std::string& word : c.args)
    args.push_back(word == "FOLDER"  ? runtime.path() + "/records"
                   : word == "TABLE" ? runtime.path() + "/table.bcf"
                   : word == "IMAGE" ? runtime.path() + "/new.eeprom"
                                     : word);
  // The pattern keeps the command to the boards of this scratch folder. Real ports on the machine
  // would otherwise be taken in, and one row writes firmware.
  args.insert(args.end(),
              {"--only", runtime.path() + "/doraviz/ports/*", "--json", "--report", report});

  const Finished run = RunCli(runtime.path(), args, std::chrono::seconds(60));

  EXPECT_EQ(run.exitCode, 1) << run.err;  // a port could not be opened
  JsonValue doc;
  ASSERT_NO_THROW(doc = ParseJson(run.out)) << run.out;
  EXPECT_EQ(doc["command"].str(), args[0]);
  EXPECT_TRUE(doc.has(c.runMember));
  const JsonArray& boards = doc["boards"].array();
  ASSERT_EQ(boards.size(), 2u);
  // The order of the boards is not assumed. The good one is found by its link and the other by
  // address: if boards[0] is the held board, first is boards[1] and second is boards[0]. If
  // neither is the good one, the next check on the port fails.
  const JsonValue& first = boards[0]["port"].str() == good.link() ? boards[0] : boards[1];
  const JsonValue& second = &first == &boards[0] ? boards[1] : boards[0];
  EXPECT_EQ(first["port"].str(), good.link());
  EXPECT_EQ(first["outcome"].str(), "ok") << first["message"].str();
  EXPECT_EQ(first["type"].str(), "1Q");
  EXPECT_EQ(first["version"].num(), 104);
  EXPECT_NE(run.err.find(first["message"].str()), std::string::npos) << run.err;
  EXPECT_EQ(second["port"].str(), held.link());
  EXPECT_EQ(second["outcome"].str(), "unopened");
  EXPECT_TRUE(second["type"].isNull());
  // "boards" is 1 although two ports are listed: the port that could not be opened is counted
  // under "unopened" and not as a board.
  EXPECT_EQ(doc["summary"]["boards"].num(), 1);
  EXPECT_EQ(doc["summary"]["complete"].num(), 1);
  EXPECT_EQ(doc["summary"]["unopened"].num(), 1);
  if (c.check) c.check(first, runtime.path());

  const std::optional<std::string> written = test::ReadBytes(report);
  ASSERT_TRUE(written);
  // Compared as text, not as parsed values, so layout and member order must match standard output
  // too.
  EXPECT_EQ(WithoutStamp(*written), run.out);
  const JsonValue stamped = ParseJson(*written);
  for (const char* time : {"started", "ended"}) {
    const std::string text = stamped[time].str();
    ASSERT_EQ(text.size(), 20u) << text;  // 2027-01-03T15:40:12Z
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[10], 'T');
    EXPECT_EQ(text[19], 'Z');
  }
  // Both times have the same width with the largest unit first, so comparing the strings compares
  // the times. They may be equal when the run fits within one second.
  EXPECT_LE(stamped["started"].str(), stamped["ended"].str());
  EXPECT_FALSE(stamped["host"].str().empty());
  EXPECT_EQ(stamped["doraviz_version"].str(), DORAVIZ_VERSION);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EveryBoardJsonTest,
    ::testing::Values(EveryBoardCase{"RetrieveAll",
                                     {"retrieve-all", "FOLDER"},
                                     "folder",
                                     [](const JsonValue& board, const std::string&) {
                                       // The path is taken from the document because the program
                                       // chooses the file's name itself.
                                       const std::optional<std::string> file =
                                           test::ReadBytes(board["file"].str());
                                       ASSERT_TRUE(file);
                                       EXPECT_EQ(*file, WholeRecordsFile(30));
                                       EXPECT_EQ(board["sha256"].str(), Sha256Hex(*file));
                                       EXPECT_EQ(board["records_received"].num(), 30);
                                     }},
                      EveryBoardCase{"ShortcutsAll", {"shortcuts-all", "TABLE"}, "table"},
                      EveryBoardCase{"FirmwareAll",
                                     {"firmware-all", "IMAGE", "--yes", "--check-first", "300"},
                                     "image_sha256"}),
    [](const auto& test) { return std::string(test.param.name); });

// A stop in the middle of every board's upload: each board's object says it was stopped, and the
// document and the report are still written.
TEST(EveryBoardJson, AStoppedRunStillWritesItsDocumentAndReport) {
  ScratchFolder runtime;
  BoardSimProcess board(runtime.path(), {"--records", "4000", "--name", "long"});
  ASSERT_TRUE(board.started());
  const std::string folder = runtime.path() + "/records";
  const std::string report = runtime.path() + "/report.json";
  test::RunningProgram cli({DORAVIZ_CLI, "retrieve-all", folder, "--only",
                            runtime.path() + "/doraviz/ports/*", "--json", "--report", report},
                           runtime.path());
  // The records file's name carries the time: wait for the partial file in the folder.
  std::string partial;
  // Gives up after 400 rounds of 50 ms, about 20 seconds, and the assertion below then fails.
  for (int i = 0; i < 400 && partial.empty(); ++i) {
    // The program may not have made the folder yet. With an error code the iterator comes out as
    // the end instead of throwing, so the round finds nothing and the next one tries again.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      if (entry.path().string().find(".partial") != std::string::npos)
        partial = entry.path().string();
    if (partial.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(partial.empty());
  ASSERT_TRUE(WaitForSize(partial, 20000));
  cli.signal(SIGINT);
  // The program must have ended before the partial file and the report are read, or they could
  // still be changing.
  const Finished run = cli.wait();

  EXPECT_EQ(run.exitCode, 130) << run.err;
  JsonValue doc;
  ASSERT_NO_THROW(doc = ParseJson(run.out)) << run.out;
  ASSERT_EQ(doc["boards"].array().size(), 1u);
  EXPECT_EQ(doc["boards"][0]["outcome"].str(), "stopped");
  // The path in the document must be the one found on disk while the upload was running, so the
  // stop has not renamed the file.
  EXPECT_EQ(doc["boards"][0]["partial_file"].str(), partial);
  const std::optional<std::string> kept = test::ReadBytes(partial);
  ASSERT_TRUE(kept);
  EXPECT_EQ(doc["boards"][0]["sha256"].str(), Sha256Hex(*kept));
  EXPECT_GT(doc["boards"][0]["records_received"].num(), 0);
  EXPECT_LT(doc["boards"][0]["records_received"].num(), 4000);
  const std::optional<std::string> written = test::ReadBytes(report);
  ASSERT_TRUE(written);
  EXPECT_EQ(WithoutStamp(*written), run.out);
}

}  // namespace
}  // namespace doraviz
