// The records file's name goes only to bytes that were finished, on every platform: each way of
// ending a write over an existing file, and over none, with what the file and its partial file
// beside it hold afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/platform/output_file.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

TEST(PartialFileName, KeepsTheExtensionSoASpreadsheetOpensIt) {
  struct Case {
    const char* path;
    const char* partial;
  };
  for (const Case& c : {Case{"records.csv", "records.partial.csv"},
                        Case{"/data/field day/keep.csv", "/data/field day/keep.partial.csv"},
                        Case{"C:\\Mesures\\relevé.CSV", "C:\\Mesures\\relevé.partial.CSV"},
                        Case{"notes", "notes.partial"}, Case{"day.2/notes", "day.2/notes.partial"},
                        Case{"C:\\day.2\\notes", "C:\\day.2\\notes.partial"},
                        Case{".csv", ".csv.partial"}, Case{"a.b.csv", "a.b.partial.csv"}}) {
    EXPECT_EQ(PartialFileName(c.path), c.partial) << c.path;
  }
}

enum class End { Finish, Unfinished, Abandon };

struct EndCase {
  const char* name;
  bool oldFile;         // yesterday's file is there
  const char* written;  // the bytes written before the end
  End end;
  std::optional<std::string> file;     // the file afterwards; nothing: absent
  std::optional<std::string> partial;  // the partial file afterwards; nothing: absent
  bool writtenToPartial;               // writtenTo() names the partial file (else the file, or "")
};
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kOld = "yesterday's records";

class OutputFileEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(OutputFileEndTest, TheFilesNameOnlyForFinishedBytes) {
  const EndCase& c = GetParam();
  test::ScratchFolder folder;
  const std::string path = folder.file("records.csv");
  if (c.oldFile) test::WriteBytes(path, kOld);

  OutputFile file;
  ASSERT_TRUE(file.open(path)) << file.failure();
  EXPECT_EQ(test::ReadBytes(path), c.oldFile ? std::optional(kOld) : std::nullopt);
  const std::string bytes = c.written;
  if (!bytes.empty()) {
    EXPECT_TRUE(file.write(bytes.data(), bytes.size()));
  }
  switch (c.end) {
    case End::Finish:
      EXPECT_TRUE(file.finish()) << file.failure();
      EXPECT_EQ(file.writtenTo(), path);
      break;
    case End::Unfinished:
      file.closeUnfinished();
      EXPECT_EQ(file.writtenTo(), c.writtenToPartial ? PartialFileName(path) : "");
      break;
    case End::Abandon:
      file.abandon();
      break;
  }
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(test::ReadBytes(path), c.file);
  EXPECT_EQ(test::ReadBytes(PartialFileName(path)), c.partial);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, OutputFileEndTest,
    ::testing::Values(EndCase{"FinishedOverAFile", true, "new records", End::Finish, "new records",
                              std::nullopt, false},
                      EndCase{"FinishedWithNoFileBefore", false, "new records", End::Finish,
                              "new records", std::nullopt, false},
                      EndCase{"UnfinishedKeepsTheFileAndTheBytesBesideIt", true, "some records",
                              End::Unfinished, kOld, "some records", true},
                      EndCase{"UnfinishedWithNoFileBeforeLeavesNone", false, "some records",
                              End::Unfinished, std::nullopt, "some records", true},
                      EndCase{"UnfinishedWithNothingWrittenKeepsNothing", true, "", End::Unfinished,
                              kOld, std::nullopt, false},
                      EndCase{"AbandonedLeavesThePathAsItWas", true, "some records", End::Abandon,
                              kOld, std::nullopt, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A partial file a run left behind is no more than that run's: the next run starts it afresh, and
// a finished run takes it away.
TEST(OutputFile, NextRunStartsThePartialFileAfresh) {
  test::ScratchFolder folder;
  const std::string path = folder.file("records.csv");
  test::WriteBytes(path, kOld);
  for (const std::string run : {"first run, cut short", "second"}) {
    OutputFile file;
    ASSERT_TRUE(file.open(path)) << file.failure();
    ASSERT_TRUE(file.write(run.data(), run.size()));
    file.closeUnfinished();
    EXPECT_EQ(test::ReadBytes(PartialFileName(path)), run);
  }
  OutputFile file;
  ASSERT_TRUE(file.open(path)) << file.failure();
  ASSERT_TRUE(file.write("whole", 5));
  EXPECT_TRUE(file.finish()) << file.failure();
  EXPECT_EQ(test::ReadBytes(path), "whole");
  EXPECT_FALSE(test::ReadBytes(PartialFileName(path)));
}

}  // namespace
}  // namespace doraviz
