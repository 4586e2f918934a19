// --json end to end: doraviz-cli against board-sim on a pseudo-terminal. Standard output holds one
// JSON document and nothing else, whatever became of the board, and the exit code is the one the
// text run gives.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board_files.h"
#include "core/report/sha256.h"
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

struct JsonCase {
  const char* name;
  Board board;
  // The command's words; "PORT", "FILE" and "IMAGE" are replaced by the port and the files.
  std::vector<std::string> args;
  int exitCode;
  const char* outcome;
  // Checks of the command's own members.
  std::function<void(const JsonValue&, const std::string& folder)> check = {};
};
void PrintTo(const JsonCase& c, std::ostream* os) {
  *os << c.name;
}

class JsonOutputTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonOutputTest, StdoutHoldsOneDocument) {
  const JsonCase& c = GetParam();
  ScratchFolder runtime;
  std::vector<std::string> simOptions = {"--records", "30"};
  if (c.board == Board::Silent) simOptions.insert(simOptions.end(), {"--silent", "b#"});
  BoardSimProcess sim(runtime.path(), simOptions);
  ASSERT_TRUE(sim.started());
  std::unique_ptr<test::ExclusiveHolder> holder;
  if (c.board == Board::Held) {
    holder = std::make_unique<test::ExclusiveHolder>(sim.pty());
    ASSERT_TRUE(holder->holds());
  }
  const std::string port =
      c.board == Board::Unplugged ? runtime.path() + "/doraviz/ports/gone" : sim.link();
  test::WriteBytes(runtime.path() + "/table.bcf", "RB,Robin\nWR,Wren\n");
  test::WriteBytes(runtime.path() + "/new.eeprom", test::MakeImage(600));
  std::vector<std::string> args;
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
  EXPECT_EQ(doc["command"].str(), args[0] == "--json" ? args[1] : args[0]);
  if (!doc.has("port")) {
    if (c.check) c.check(doc, runtime.path());
    return;
  }
  EXPECT_EQ(doc["port"].str(), port);
  EXPECT_EQ(doc["outcome"].str(), c.outcome) << doc["message"].str();
  EXPECT_TRUE(doc["adapter"].isNull());  // a pseudo-terminal has no adapter
  const bool answered = c.board == Board::Good && doc["command"].str() != "send-g";
  if (answered) {
    EXPECT_EQ(doc["type"].str(), "1Q");
    EXPECT_EQ(doc["version"].num(), 104);
    EXPECT_EQ(doc["records"].num(), 30);
    EXPECT_EQ(doc["capacity"].num(), 4000);
  } else {
    for (const char* field : {"type", "version", "records", "capacity"})
      EXPECT_TRUE(doc[field].isNull()) << field;
  }
  // The message is the line the text run shows, which stderr holds.
  EXPECT_FALSE(doc["message"].str().empty() && c.board != Board::Good);
  if (!doc["message"].str().empty()) {
    EXPECT_NE(run.err.find(doc["message"].str()), std::string::npos) << run.err;
  }
  if (c.check) c.check(doc, runtime.path());
}

void RetrievedWhole(const JsonValue& doc, const std::string& folder) {
  const std::string path = folder + "/records.csv";
  EXPECT_EQ(doc["file"].str(), path);
  EXPECT_EQ(doc["records_received"].num(), 30);
  const std::optional<std::string> file = test::ReadBytes(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, WholeRecordsFile(30));
  EXPECT_EQ(doc["bytes"].num(), static_cast<double>(file->size()));
  EXPECT_EQ(doc["sha256"].str(), Sha256Hex(*file));
}

void NoRecordsFile(const JsonValue& doc, const std::string& folder) {
  EXPECT_EQ(doc["file"].str(), folder + "/records.csv");
  EXPECT_TRUE(doc["bytes"].isNull());
  EXPECT_TRUE(doc["sha256"].isNull());
  EXPECT_EQ(doc["records_received"].num(), 0);
}

void TableSent(const JsonValue& doc, const std::string&) {
  ASSERT_EQ(doc["table"].array().size(), 2u);
  EXPECT_EQ(doc["table"][0]["position"].str(), "A");
  EXPECT_EQ(doc["table"][0]["code"].str(), "RB");
  EXPECT_EQ(doc["table"][0]["name"].str(), "Robin");
  EXPECT_EQ(doc["table"][1]["position"].str(), "B");
  EXPECT_EQ(doc["table"][1]["name"].str(), "Wren");
}

void ImageRead(const JsonValue& doc, const std::string& folder) {
  EXPECT_EQ(doc["image"].str(), folder + "/new.eeprom");
  EXPECT_EQ(doc["image_bytes"].num(), 600);
  EXPECT_EQ(doc["image_sha256"].str(), Sha256Hex(test::MakeImage(600)));
  EXPECT_TRUE(doc["checksum_ok"].boolean());
}

void ListsTheBoard(const JsonValue& doc, const std::string& folder) {
  bool listed = false;
  for (const JsonValue& port : doc["ports"].array()) {
    if (port["port"].str() != folder + "/doraviz/ports/board-sim") continue;
    listed = true;
    EXPECT_TRUE(port["adapter"].isNull());
    if (port.has("outcome")) {
      EXPECT_EQ(port["outcome"].str(), "ok");
      EXPECT_EQ(port["message"].str(), "Trying " + port["port"].str() + "...Found!");
    }
  }
  EXPECT_TRUE(listed);
  if (doc.has("found")) {
    ASSERT_EQ(doc["found"].array().size(), 1u);
    EXPECT_EQ(doc["found"][0].str(), folder + "/doraviz/ports/board-sim");
  }
}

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
        JsonCase{"FirmwareGood",
                 Board::Good,
                 {"firmware", "PORT", "IMAGE", "--json"},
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
  BoardSimProcess board(runtime.path(), {"--records", "4000"});
  ASSERT_TRUE(board.started());
  const std::string path = runtime.path() + "/records.csv";
  test::RunningProgram cli({DORAVIZ_CLI, "retrieve", board.link(), path, "--json"}, runtime.path());
  ASSERT_TRUE(WaitForSize(path + ".part", 20000));
  cli.signal(SIGINT);
  const Finished run = cli.wait();

  EXPECT_EQ(run.exitCode, 130) << run.err;
  JsonValue doc;
  ASSERT_NO_THROW(doc = ParseJson(run.out)) << run.out;
  EXPECT_EQ(doc["outcome"].str(), "stopped");
  EXPECT_EQ(doc["message"].str(),
            "Upload aborted: the records received so far were written to " + path);
  const std::optional<std::string> file = test::ReadBytes(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(doc["sha256"].str(), Sha256Hex(*file));
  EXPECT_EQ(doc["bytes"].num(), static_cast<double>(file->size()));
  EXPECT_GT(doc["records_received"].num(), 0);
  EXPECT_LT(doc["records_received"].num(), 4000);
}

}  // namespace
}  // namespace doraviz
