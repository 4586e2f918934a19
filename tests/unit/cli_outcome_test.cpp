// The command line's reporters: the stream a message goes to, whether the command has failed and
// whether a board's upload counts as complete follow the kind of the message, never its words or
// its caption.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/all_boards_run.h"
#include "cli/cli_reporter.h"
#include "core/every_board/every_board_words.h"
#include "core/firmware/firmware_update.h"
#include "core/retrieval/retrieve_all.h"
#include "core/retrieval/upload.h"
#include "core/species/species_download.h"

namespace doraviz::cli {
namespace {

struct KindCase {
  const char* name;
  MessageKind kind;
  std::string text;
  std::string caption;
  bool onStdout;  // else on stderr
  bool failed;    // CliReporter::failed() afterwards
};
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

class CliReporterKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(CliReporterKindTest, StreamAndFailureFollowTheKind) {
  const KindCase& c = GetParam();
  CliReporter reporter;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  reporter.showMessage(c.kind, c.text, c.caption);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();

  const std::string line = (c.caption.empty() ? kProgramName : c.caption) + ": " + c.text + "\n";
  EXPECT_EQ(out, c.onStdout ? line : "");
  EXPECT_EQ(err, c.onStdout ? "" : line);
  EXPECT_EQ(reporter.failed(), c.failed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliReporterKindTest,
    ::testing::Values(
        KindCase{"SuccessInWordsNeverUsed", MessageKind::Success, "All 7 boards are happy",
                 "Something New", true, false},
        KindCase{"SuccessWithoutCaption", MessageKind::Success, "done", "", true, false},
        KindCase{"FailureUnderTheUploadsSuccessCaption", MessageKind::Failure,
                 "3 records uploaded to records.csv", kUploadCompleteCaption, false, true},
        KindCase{"FailureInTheDownloadsSuccessWords", MessageKind::Failure,
                 kSpeciesDownloadComplete, kSpeciesDownloadCaption, false, true},
        KindCase{"FailureInTheFirmwaresSuccessWords", MessageKind::Failure, kFirmwareDownloadedText,
                 kFirmwareCaption, false, true},
        // A note goes beside the failures but decides nothing.
        KindCase{"NoteIsNoFailure", MessageKind::Note, kChecksumNoteText, kFirmwareCaption, false,
                 false}),
    [](const auto& test) { return std::string(test.param.name); });

// A board whose status says it holds `records` records, as retrieve-all's run is told it.
StatusAnswer Holding(int32_t records) {
  return {BoardStatus{.typeName = "1Q", .recordCount = records}, "1Q status", "reply"};
}

// retrieve-all counts a board as uploaded, and exits with success, by its record's complete.
TEST(BoardLedgerKind, CompleteFollowsTheKind) {
  const std::vector<std::string> ports{"ttyS0", "ttyS1"};
  AllBoardsRun run(ports, RetrieveAllWords(), false);
  BoardLedger& ledger = run.ledger();
  ::testing::internal::CaptureStderr();  // the table prints each row as it finishes
  for (size_t i = 0; i < ports.size(); ++i) ledger.statusEnded(i, Holding(3), "");
  ledger.reporter(0).showMessage(MessageKind::Success, "3 records are safe; see records.csv",
                                 "Something New");
  ledger.reporter(1).showMessage(MessageKind::Failure, "3 records uploaded to records.csv",
                                 kUploadCompleteCaption);
  const std::string rows = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(ledger.record(0).complete);
  EXPECT_EQ(ledger.record(0).message(), "Something New: 3 records are safe; see records.csv");
  EXPECT_FALSE(ledger.record(1).complete);
  EXPECT_EQ(ledger.record(1).message(), "Upload complete: 3 records uploaded to records.csv");
  EXPECT_NE(rows.find("ttyS0  1Q  0/3  done\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("ttyS1  1Q  0/3  failed: 3 records uploaded to records.csv\n"),
            std::string::npos)
      << rows;

  // The first word on an upload is its outcome: a later success changes nothing.
  ledger.reporter(1).showMessage(MessageKind::Success, "done after all", "Something New");
  EXPECT_FALSE(ledger.record(1).complete);
}

// The cause of a failed upload (a file that could not be created for want of file descriptors)
// stays in the board's outcome line, beside the message that did not tell it, and only once.
TEST(BoardLedgerCause, JoinsTheFailureThatDidNotTellIt) {
  struct Case {
    const char* name;
    std::optional<MessageKind> kind;  // of the message told before the cause, if any
    std::string text;
    std::string cause;
    std::string line;
  };
  const std::string cause = "ttyS0: out/1Q_ttyS0.partial.csv: Too many open files";
  const std::string tooLong = "The file path is too long (300 bytes; at most 254), so ...";
  const Case cases[] = {
      {"file not created", MessageKind::Failure, kUnableToCreateFileText, cause,
       std::string(kFileOpenErrorCaption) + ": " + kUnableToCreateFileText + "; " + cause},
      {"cause told already", MessageKind::Failure, tooLong, tooLong,
       std::string(kFileOpenErrorCaption) + ": " + tooLong},
      {"no cause", MessageKind::Failure, kUnableToCreateFileText, "",
       std::string(kFileOpenErrorCaption) + ": " + kUnableToCreateFileText},
      {"success", MessageKind::Success, "3 records uploaded to a.csv", cause,
       std::string(kUploadCompleteCaption) + ": 3 records uploaded to a.csv"},
      {"no message", std::nullopt, "", cause, std::string(kUploadAbortedCaption) + ": " + cause},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> ports{"ttyS0"};
    AllBoardsRun run(ports, RetrieveAllWords(), false);
    BoardLedger& ledger = run.ledger();
    ::testing::internal::CaptureStderr();  // the table prints the row as it finishes
    if (c.kind)
      ledger.reporter(0).showMessage(
          *c.kind, c.text,
          c.kind == MessageKind::Success ? kUploadCompleteCaption : kFileOpenErrorCaption);
    ledger.failWithCause(0, c.cause);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ledger.record(0).message(), c.line);
    EXPECT_EQ(ledger.record(0).complete, c.kind == MessageKind::Success);
  }
}

}  // namespace
}  // namespace doraviz::cli
