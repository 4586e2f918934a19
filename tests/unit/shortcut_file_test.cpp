// Reading a species shortcut file into the table: how lines become entries, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "core/manage/shortcut_file.h"
#include "special_paths.h"
#include "support/recording_reporter.h"

namespace doraviz {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;  // code, name

// A file of the given bytes in a fresh folder, removed with the fixture.
class ScratchFile {
 public:
  ScratchFile() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "doraviz-shortcuts-" + std::string(info->name()) + "-" +
                       std::to_string(reinterpret_cast<uintptr_t>(this));
    for (char& c : name) c = c == '/' ? '_' : c;
    folder_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(folder_);
  }
  ~ScratchFile() { std::filesystem::remove_all(folder_); }

  std::string write(const std::string& bytes, const std::string& name = "table.bcf") {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string folder() const { return folder_.string(); }

 private:
  std::filesystem::path folder_;
};

Entries Valid(const ShortcutTable& table, int32_t count) {
  Entries entries;
  for (int32_t i = 0; i < count; ++i) {
    const ShortcutEntry& e = table[static_cast<size_t>(i)];
    EXPECT_EQ(e.position, i);
    EXPECT_EQ(e.reserved, 0);
    entries.emplace_back(e.code, e.name);
  }
  return entries;
}

struct FileCase {
  const char* name;
  std::string bytes;
  Entries entries;
};
void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class ShortcutFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ShortcutFileTest, ReadsTheEntries) {
  const FileCase& c = GetParam();
  ScratchFile scratch;
  ShortcutTable table;
  int32_t count = -1;
  test::RecordingReporter messages;
  ASSERT_EQ(ReadShortcutFile(scratch.write(c.bytes), table, count, messages), 0);
  EXPECT_EQ(Valid(table, count), c.entries);
  EXPECT_TRUE(messages.messages().empty());
}

std::string Lines(int from, int to, const char* lineEnd = "\n") {
  std::string text;
  for (int i = from; i <= to; ++i)
    text += "C" + std::to_string(i) + ",Name " + std::to_string(i) + lineEnd;
  return text;
}
Entries LineEntries(int from, int to) {
  Entries entries;
  for (int i = from; i <= to; ++i)
    entries.emplace_back("C" + std::to_string(i), "Name " + std::to_string(i));
  return entries;
}

// A line of 300 bytes: its first 254 bytes make one entry, the other 46 with the LF the next.
const std::string kFirstPiece = "AB," + std::string(251, 'x');
const std::string kSecondPiece = "CD,tail" + std::string(39, 'y');
// A line of 253 bytes fits a piece with its LF, also when it ends in CR LF.
const std::string k253 = "EF," + std::string(250, 'z');
const std::string k254 = "GH," + std::string(251, 'w');

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutFileTest,
    ::testing::Values(
        FileCase{"Empty", "", {}},
        FileCase{"ThirtyLinesGiveTwentySix", Lines(1, 30), LineEntries(1, 26)},
        FileCase{"Plain", "AB,Salmon\n", {{"AB", "Salmon"}}},
        FileCase{"BlanksKeptExceptAtTheEnd", "AB , Salmon \t\r\n", {{"AB ", " Salmon"}}},
        FileCase{"NoCode", ",Salmon\n", {{"", "Salmon"}}},
        FileCase{"CommaInName", "AB,One,Two\n", {{"AB", "One,Two"}}},
        FileCase{"NoComma", "AB\n", {{"", ""}}},
        FileCase{"EmptyLineInTheMiddle",
                 "AB,Salmon\n\nCD,Trout\n",
                 {{"AB", "Salmon"}, {"", ""}, {"CD", "Trout"}}},
        FileCase{"TrailingEmptyLine",
                 "AB,Salmon\nCD,Trout\n\n",
                 {{"AB", "Salmon"}, {"CD", "Trout"}, {"", ""}}},
        FileCase{"NoFinalLineEnd", "AB,Salmon\nCD,Trout", {{"AB", "Salmon"}, {"CD", "Trout"}}},
        FileCase{"LineOf300Bytes",
                 kFirstPiece + kSecondPiece + "\n",
                 {{"AB", std::string(251, 'x')}, {"CD", "tail" + std::string(39, 'y')}}},
        FileCase{"LineOf253Bytes", k253 + "\nAB,x\n", {{"EF", std::string(250, 'z')}, {"AB", "x"}}},
        FileCase{"LineOf254Bytes",
                 k254 + "\nAB,x\n",
                 {{"GH", std::string(251, 'w')}, {"", ""}, {"AB", "x"}}},
        FileCase{"CrLf", Lines(1, 3, "\r\n"), LineEntries(1, 3)},
        FileCase{"CrLfFoldedBeforePieces",
                 k253 + "\r\nAB,x\r\n",
                 {{"EF", std::string(250, 'z')}, {"AB", "x"}}},
        FileCase{"LoneCrStays", "A\rB,x\ry\r", {{"A\rB", "x\ry"}}},
        FileCase{
            "CtrlZIsText", "AB,x\x1Ay\n\x1A\nCD,z\n", {{"AB", "x\x1Ay"}, {"", ""}, {"CD", "z"}}},
        FileCase{"ZeroByteEndsTheLine",
                 std::string("AB,Sal\0mon\nCD,x\n", 16),
                 {{"AB", "Sal"}, {"CD", "x"}}},
        FileCase{"ByteOrderMarkIsText",
                 "\xEF\xBB\xBF"
                 "AB,x\n",
                 {{"\u00ef\u00bb\u00bf"
                   "AB",
                   "x"}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A byte above 0x7F is a character of the platform's single-byte text: off Windows the character
// of the same code (Latin-1), on Windows that of the ANSI code page. The two differ at 0x80 to
// 0x9F: 0x80 is a C1 control in Latin-1 and the euro sign in code page 1252.
TEST(ShortcutFile, HighBytesAreThePlatformsSingleByteText) {
#if defined(_WIN32)
  if (GetACP() != 1252)
    GTEST_SKIP() << "expects ANSI code page 1252; this system's is " << GetACP();
  const std::string byte80 = "\u20ac";
#else
  const std::string byte80 = "\u0080";
#endif
  ScratchFile scratch;
  ShortcutTable table;
  int32_t count = -1;
  test::RecordingReporter messages;
  ASSERT_EQ(
      ReadShortcutFile(scratch.write("\xE9t\xE9,\xC5land \xFF\x80\n"), table, count, messages), 0);
  EXPECT_EQ(Valid(table, count), (Entries{{"\u00e9t\u00e9", "\u00c5land \u00ff" + byte80}}));
}

// Only a regular file is read: anything else at the path is refused at once (a FIFO that nothing
// writes to would otherwise hold the reader forever, /dev/zero would never end). On Windows, a
// missing file and a folder.
class ShortcutFileSpecialPathTest : public ::testing::TestWithParam<test::SpecialPath> {};

TEST_P(ShortcutFileSpecialPathTest, CannotOpenTellsThePathAndKeepsTheTable) {
  test::SpecialPathMaker maker;
  const std::string path = maker.make(GetParam());
  ASSERT_FALSE(path.empty());
  ShortcutTable table;
  table[0] = {0, 0, "AB", "Salmon"};
  int32_t count = 1;
  test::RecordingReporter messages;
  EXPECT_EQ(ReadShortcutFile(path, table, count, messages), -1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(table[0], (ShortcutEntry{0, 0, "AB", "Salmon"}));
  EXPECT_THAT(messages.messages(), ::testing::ElementsAre(test::RecordingReporter::Message{
                                       "", "Can't open " + path, MessageKind::Failure}));
}

INSTANTIATE_TEST_SUITE_P(Paths, ShortcutFileSpecialPathTest,
                         ::testing::ValuesIn(test::kSpecialPaths),
                         [](const auto& path) { return std::string(test::NameOf(path.param)); });

#if !defined(_WIN32)
TEST(ShortcutFile, LinkToARegularFileIsRead) {
  ScratchFile scratch;
  const std::string target = scratch.write("AB,Salmon\n");
  const std::string link = scratch.folder() + "/link.bcf";
  std::filesystem::create_symlink(target, link);
  ShortcutTable table;
  int32_t count = 0;
  test::RecordingReporter messages;
  ASSERT_EQ(ReadShortcutFile(link, table, count, messages), 0);
  EXPECT_EQ(Valid(table, count), (Entries{{"AB", "Salmon"}}));
}

#endif

TEST(ShortcutFile, ShorterFileShrinksTheCountAndLeavesTheRest) {
  ScratchFile scratch;
  ShortcutTable table;
  int32_t count = 0;
  test::RecordingReporter messages;
  ASSERT_EQ(ReadShortcutFile(scratch.write(Lines(1, 10), "ten.bcf"), table, count, messages), 0);
  ASSERT_EQ(ReadShortcutFile(scratch.write("X,One\nY,Two\nZ,Three\n", "three.bcf"), table, count,
                             messages),
            0);
  EXPECT_EQ(Valid(table, count), (Entries{{"X", "One"}, {"Y", "Two"}, {"Z", "Three"}}));
  EXPECT_EQ(table[3].code, "C4");  // behind the count, neither shown nor sent
}

}  // namespace
}  // namespace doraviz
