// Each operation on every board at once as the one unit both faces run: on the in-memory boards,
// through a ledger whose view stands for a face, and with the run's document built from it.
#include "core/every_board/every_board_operation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/every_board/board_ledger.h"
#include "core/every_board/every_board_json.h"
#include "core/firmware/firmware_all.h"
#include "core/firmware/firmware_update.h"
#include "core/retrieval/retrieve_all.h"
#include "core/species/species_all.h"
#include "support/firmware_image.h"
#include "support/json_value.h"
#include "support/recording_reporter.h"
#include "support/sim_fixture.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using test::JsonValue;

// A face: what it was asked and told, each port's things apart.
class FaceView final : public BoardLedgerView {
 public:
  bool confirmed(const std::string& question, const std::string& caption) override {
    std::lock_guard lock(mutex_);
    questions.push_back(caption + ": " + question);
    return answer;
  }
  void restarting(size_t index, const BoardRecord&) override { note(index, "restarting"); }
  void answeredAgain(size_t index, const std::optional<StatusAnswer>& after,
                     const std::string& state) override {
    note(index, (after ? "answered, " : "no answer, ") + state);
  }
  std::vector<std::string> told(size_t index) {
    std::lock_guard lock(mutex_);
    return told_[index];
  }

  bool answer = true;
  std::vector<std::string> questions;

 private:
  void note(size_t index, const std::string& what) {
    std::lock_guard lock(mutex_);
    told_[index].push_back(what);
  }
  std::mutex mutex_;
  std::map<size_t, std::vector<std::string>> told_;
};

// Two boards and a port where nothing answers, on one in-memory world.
class EveryBoardOperationTest : public ::testing::Test {
 protected:
  EveryBoardOperationTest() {
    world.serial.addBoard("ttyS0");
    world.serial.addBoard("ttyS1");
    world.serial.addSilentPort("quiet");
    std::vector<std::string> names;
    world.serial.listPorts(names);
    ports = world.serial.identifyPorts(names);
  }

  // Runs `operation` as a face does, and returns the run's document.
  JsonValue Run(EveryBoardOperation& operation) {
    BoardLedger ledger(ports.size(), operation.words(), world.stop, view, operation.rowTotal());
    result = ledger.finish(operation.run(world.env, ports, ledger));
    return test::ParseJson(EveryBoardDocument(
        operation.command(), EveryBoardEntries(ports, result, operation), CountsOf(result),
        [&](JsonWriter& json) { operation.writeRunMembers(json); }));
  }

  FirmwareImage Image() {
    const std::string path = folder.file("new.eeprom");
    test::WriteBytes(path, test::MakeImage(600));
    test::RecordingReporter reporter;
    return ReadFirmwareImage(reporter, path).value_or(FirmwareImage{});
  }

  test::SimWorld world;
  std::vector<PortIdentity> ports;
  test::ScratchFolder folder;
  FaceView view;
  EveryBoardResult result;
};

// What each operation's document says of the run and of each board it worked: a port without a
// board gets no member of the operation's own.
TEST_F(EveryBoardOperationTest, EachOperationWritesItsOwnMembersForTheBoardsItWorked) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<EveryBoardOperation>()> make;
    std::vector<std::string> runMembers;
    std::vector<std::string> boardMembers;  // of a board the operation was run on
  };
  const std::tm started{};
  const Case cases[] = {
      {"find", [] { return std::make_unique<FindAll>(); }, {}, {}},
      {"retrieve-all",
       [&] { return std::make_unique<RetrieveAll>(folder.path(), started); },
       {"folder"},
       {"file", "partial_file", "bytes", "sha256", "records_received"}},
      {"shortcuts-all",
       [] {
         return std::make_unique<SpeciesAll>(
             std::vector<ShortcutEntry>{{0, 0, "AB", "Salmon"}, {1, 0, "CD", "Trout"}},
             "table.bcf");
       },
       {"file", "table"},
       {}},
      {"firmware-all",
       [&] {
         return std::make_unique<FirmwareAll>(Image(), "new.eeprom", "", started, std::nullopt);
       },
       {"image", "image_bytes", "image_sha256", "checksum_ok"},
       {"version_check"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<EveryBoardOperation> operation = c.make();
    const JsonValue document = Run(*operation);
    EXPECT_EQ(document["command"].str(), c.name);
    for (const std::string& member : c.runMembers) EXPECT_TRUE(document.has(member)) << member;
    const test::JsonArray& boards = document["boards"].array();
    ASSERT_EQ(boards.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(boards[i]["outcome"].str(), "ok") << boards[i]["message"].str();
      for (const std::string& member : c.boardMembers) EXPECT_TRUE(boards[i].has(member)) << member;
    }
    EXPECT_EQ(boards[2]["outcome"].str(), "no-board");
    for (const std::string& member : c.boardMembers) EXPECT_FALSE(boards[2].has(member)) << member;
    EXPECT_EQ(document["summary"]["complete"].num(), 2);
  }
}

// The one question before any board is updated goes to the face, on the thread that runs the
// operation, and No leaves every board alone.
TEST_F(EveryBoardOperationTest, TheFirmwareQuestionIsTheFacesAndNoLeavesEveryBoardAlone) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    view.answer = yes;
    view.questions.clear();
    FirmwareAll update(Image(), "new.eeprom", "", std::tm{}, std::nullopt);
    Run(update);
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].rfind(std::string(kFirmwareCaption) + ": Update the firmware of 2 "
                                                                      "boards?",
                                      0),
              0u)
        << view.questions[0];
    EXPECT_EQ(result.complete, yes ? 2u : 0u);
    EXPECT_EQ(result.skipped, yes ? 0u : 2u);
    EXPECT_EQ(result.ports[0].where, yes ? "" : "skipped: the update was declined");
  }
}

// With the check, each board's restart is told to the face as it comes, and what the check found
// follows the summary; a board that still runs its old firmware fails the run.
TEST_F(EveryBoardOperationTest, TheCheckIsToldAsItComesAndJudgesTheRun) {
  sim::BoardConfig old;
  old.afterBurn = sim::BoardConfig::AfterBurn::kOldFirmware;
  for (const bool takesIt : {true, false}) {
    SCOPED_TRACE(takesIt ? "new firmware" : "old firmware");
    test::SimWorld board;
    board.serial.addBoard("ttyS0", takesIt ? sim::BoardConfig{} : old);
    std::vector<std::string> names;
    board.serial.listPorts(names);
    const std::vector<PortIdentity> single = board.serial.identifyPorts(names);
    FirmwareAll update(Image(), "new.eeprom", "", std::tm{}, FirmwareCheckTiming{});
    FaceView face;
    BoardLedger ledger(1, update.words(), board.stop, face, update.rowTotal());
    ledger.finish(update.run(board.env, single, ledger));

    EXPECT_EQ(face.told(0), (std::vector<std::string>{
                                "restarting", takesIt ? "answered, runs 2.00"
                                                      : "answered, failed: still runs 1.04"}));
    const std::optional<RunAfterword> afterword = update.afterword();
    ASSERT_TRUE(afterword);
    EXPECT_EQ(afterword->caption, kFirmwareCheckCaption);
    ASSERT_EQ(afterword->boards.size(), 1u);
    EXPECT_EQ(afterword->boards[0].first, 0u);
    EXPECT_EQ(afterword->succeeded, takesIt);
    EXPECT_EQ(afterword->summary.rfind(takesIt ? "1 of 1 board now runs a new version"
                                               : "0 of 1 board now runs a new version",
                                       0),
              0u)
        << afterword->summary;
  }
}

}  // namespace
}  // namespace doraviz
