// The ledger of a run on every board at once: the rules both faces print and show, and the result
// of a run whose boards ended every way a board can.
#include "core/every_board/board_ledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/every_board/every_board_words.h"
#include "core/firmware/firmware_all.h"
#include "core/firmware/firmware_update.h"
#include "core/retrieval/retrieve_all.h"
#include "core/species/species_all.h"

namespace doraviz {
namespace {

// What a face is told, in order.
class RecordingView final : public BoardLedgerView {
 public:
  void outcome(size_t index, const BoardRecord& record) override {
    heard.push_back(std::to_string(index) + " " + record.message());
  }
  void progressMoved(size_t index, int32_t received) override {
    heard.push_back(std::to_string(index) + " at " + std::to_string(received));
  }
  void allStatusesIn(const std::vector<std::string>& lines) override {
    heard.push_back("statuses: " + std::to_string(lines.size()));
  }
  std::vector<std::string> heard;
};

// The stop of a run nobody stops.
const StopRequest kNeverStopped;

StatusAnswer Holding(int32_t records) {
  return {BoardStatus{.typeName = "1Q", .recordCount = records}, "1Q status", "reply"};
}

PortProbe Probe(ProbeOutcome outcome) {
  PortProbe probe;
  probe.outcome = outcome;
  probe.openError = "Permission denied";
  return probe;
}

TEST(BoardLedgerRules, FirstOutcomeWinsAndFreezesTheCountAndNotesStayWithIt) {
  RecordingView view;
  BoardLedger ledger(1, FirmwareAllWords(), kNeverStopped, view);
  Reporter& board = ledger.reporter(0);
  ledger.probed(0, Probe(ProbeOutcome::Found));
  ledger.statusEnded(0, Holding(0), "");
  // No question reaches the operator once the run is under way: the safe answer.
  EXPECT_FALSE(board.askYesNo("Go on?", kFirmwareCaption));
  board.showMessage(MessageKind::Note, kChecksumNoteText, kFirmwareCaption);
  board.setProgressPosition(600);
  board.showMessage(MessageKind::Success, kFirmwareDownloadedText, kFirmwareCaption);
  board.showMessage(MessageKind::Failure, "late", kFirmwareCaption);
  board.setProgressPosition(0);  // a bar put back after the outcome
  board.showMessage(MessageKind::Note, "after the outcome", kFirmwareCaption);

  const BoardRecord record = ledger.record(0);
  EXPECT_TRUE(record.complete);
  EXPECT_EQ(record.received, 600);
  EXPECT_EQ(record.notes, std::string(" ") + kChecksumNoteText);
  EXPECT_EQ(view.heard, (std::vector<std::string>{"statuses: 1", "0 at 600",
                                                  std::string("0 ") + kFirmwareCaption + ": " +
                                                      kFirmwareDownloadedText}));

  ledger.answerEveryQuestion(true);  // firmware-all --yes
  EXPECT_TRUE(board.askYesNo("Go on?", kFirmwareCaption));

  PortEnd end;
  end.probe = Probe(ProbeOutcome::Found);
  end.statusAsked = end.statusAnswered = end.started = true;
  const EveryBoardResult result = ledger.finish({end});
  ASSERT_EQ(result.ports.size(), 1u);
  EXPECT_EQ(result.ports[0].message, std::string(kFirmwareCaption) + ": " +
                                         kFirmwareDownloadedText + " " + kChecksumNoteText);
}

// One run with every end a port can have: the counts and the summary both faces print.
TEST(BoardLedgerResult, CountsEveryKindOfEndOnce) {
  RecordingView view;
  StopRequest stop;
  BoardLedger ledger(7, RetrieveAllWords(), stop, view);
  std::vector<PortEnd> ends(7);
  ends[0].probe = Probe(ProbeOutcome::CannotOpen);
  ends[1].probe = Probe(ProbeOutcome::NoBoard);
  ledger.probed(0, ends[0].probe);
  ledger.probed(1, ends[1].probe);
  for (size_t i = 2; i < 6; ++i) {
    ends[i].probe = Probe(ProbeOutcome::Found);
    ends[i].statusAsked = ends[i].statusAnswered = ends[i].started = true;
    ledger.probed(i, ends[i].probe);
    ledger.statusEnded(i, Holding(300), "");
  }
  ends[4].started = false;
  ends[4].skipped = "its status reply was not understood";
  ledger.reporter(2).showMessage(MessageKind::Success, "300 records uploaded", "Upload complete");
  ledger.reporter(3).setProgressPosition(120);  // cut short by the stop below
  stop.request(2);
  ends[3].stopped = ends[5].stopped = true;
  ends[5].started = false;  // stopped before its upload
  ledger.keepAfterStop(3, "; the records received so far were written to a.csv");
  ends[6].probe = Probe(ProbeOutcome::CannotOpen);  // refused by the stop
  ledger.probed(6, ends[6].probe);

  const EveryBoardResult result = ledger.finish(ends);
  std::vector<BoardEnd::Kind> kinds;
  for (const BoardEnd& port : result.ports) kinds.push_back(port.kind);
  using Kind = BoardEnd::Kind;
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::CannotOpen, Kind::NoBoard, Kind::Ended, Kind::Stopped,
                                      Kind::Skipped, Kind::Stopped, Kind::Unprobed}));
  EXPECT_EQ(result.ports[0].where, "cannot be opened: Permission denied");
  EXPECT_EQ(result.ports[3].where, "stopped at 120 of 300 records");
  EXPECT_EQ(result.ports[3].kept, "; the records received so far were written to a.csv");
  EXPECT_EQ(result.ports[4].message,
            "Upload aborted: skipped: its status reply was not understood");
  EXPECT_EQ(result.ports[5].where, "stopped before the upload");
  EXPECT_EQ(result.ports[6].where, "stopped before the probe");
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.allComplete());
  EXPECT_EQ(result.summary,
            "1 of 4 boards uploaded completely; 1 board skipped; 1 port could not be opened; 1 "
            "port not probed to the end");
}

// A row counts up to what the board's status says it holds, unknown for a reply that was not
// understood, or up to the run's own total (entries, image bytes) whatever the status says.
TEST(BoardLedgerRules, TheRowsCountComesFromTheStatusOrTheRun) {
  RecordingView view;
  BoardLedger records(2, RetrieveAllWords(), kNeverStopped, view);
  records.statusEnded(0, Holding(300), "");
  records.statusEnded(1, StatusAnswer{std::nullopt, "???? rejected", "junk"}, "");
  EXPECT_EQ(records.record(0).count, 300);
  EXPECT_EQ(records.record(1).count, std::nullopt);
  EXPECT_EQ(records.record(1).type, "????");

  BoardLedger image(1, FirmwareAllWords(), kNeverStopped, view, 600);
  image.statusEnded(0, Holding(300), "");
  EXPECT_EQ(image.record(0).count, 600);
}

// A board whose operation never told its end fails in the operation's words; Find counts a board
// that answered its status as complete.
TEST(BoardLedgerResult, UnendedBoardsAndFind) {
  PortEnd answered;
  answered.probe = Probe(ProbeOutcome::Found);
  answered.statusAsked = answered.statusAnswered = answered.started = true;
  {
    RecordingView view;
    BoardLedger ledger(1, ShortcutsAllWords(), kNeverStopped, view);
    const EveryBoardResult result = ledger.finish({answered});
    EXPECT_EQ(result.ports[0].message, "Species Download: the download did not end");
    EXPECT_FALSE(result.ports[0].endedBeforeFinish);
    EXPECT_EQ(result.summary, "0 of 1 boards took the species table");
  }
  {
    RecordingView view;
    BoardLedger ledger(2, FindAllWords(), kNeverStopped, view);
    PortEnd none;
    none.probe = Probe(ProbeOutcome::NoBoard);
    const EveryBoardResult result = ledger.finish({answered, none});
    EXPECT_EQ(result.complete, 1u);
    EXPECT_EQ(result.summary, "1 board found on 2 ports");
  }
}

}  // namespace
}  // namespace doraviz
