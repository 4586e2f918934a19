// Reading a species shortcut file into the table: how lines become entries, byte for byte, in
// UTF-8 or Windows-1252.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/species/shortcut_file.h"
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
        // A file of valid UTF-8 is read as UTF-8, its byte-order mark no part of the first code;
        // any other file as Windows-1252, where every byte is a character.
        FileCase{"Utf8",
                 "GF,Gr\u00fcnfink\nEU,\u20acuro \u0153il\n",
                 {{"GF", "Gr\u00fcnfink"}, {"EU", "\u20acuro \u0153il"}}},
        FileCase{
            "Utf8WithByteOrderMark", "\xEF\xBB\xBFGF,Gr\u00fcnfink\r\n", {{"GF", "Gr\u00fcnfink"}}},
        FileCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF", {}},
        FileCase{"ByteOrderMarkBeforeLatin1IsText",
                 "\xEF\xBB\xBFGF,Gr\xFCnfink\n",
                 {{"\u00ef\u00bb\u00bfGF", "Gr\u00fcnfink"}}},
        FileCase{"Latin1", "\xE9t\xE9,\xC5land \xFF\n", {{"\u00e9t\u00e9", "\u00c5land \u00ff"}}},
        FileCase{"Windows1252Only",
                 "EU,\x80uro \x9Cil \x8A\x9F\n",
                 {{"EU", "\u20acuro \u0153il \u0160\u0178"}}},
        FileCase{"Windows1252UnassignedBytesAreControls",
                 "XX,\x81\x8D\x8F\x90\x9D\n",
                 {{"XX", "\u0081\u008d\u008f\u0090\u009d"}}},
        // One byte that is not UTF-8 makes the whole file Windows-1252, its UTF-8 lines too.
        FileCase{"MixedIsWindows1252",
                 "GF,Gr\u00fcnfink\n\xC5L,\xC5land\n",
                 {{"GF", "Gr\u00c3\u00bcnfink"}, {"\u00c5L", "\u00c5land"}}},
        FileCase{"OverlongFormIsNotUtf8", "AB,\xC0\xAF\n", {{"AB", "\u00c0\u00af"}}},
        FileCase{"CutCharacterAtTheEndIsNotUtf8", "AB,\xC3", {{"AB", "\u00c3"}}},
        FileCase{"SurrogateIsNotUtf8", "AB,\xED\xA0\x80\n", {{"AB", "\u00ed\u00a0\u20ac"}}},
        // A UTF-8 line longer than a piece is cut between two characters, never inside one: the
        // first piece ends before the e-acute that would straddle its 254th byte.
        FileCase{"Utf8PieceEndsBeforeACharacter",
                 "AB," + std::string(250, 'x') + "\u00e9\u00e9\n",
                 {{"AB", std::string(250, 'x')}, {"", ""}}},
        FileCase{"Utf8PieceTakesAWholeCharacter",
                 "AB," + std::string(249, 'x') + "\u00e9,\u00e9\n",
                 {{"AB", std::string(249, 'x') + "\u00e9"}, {"", "\u00e9"}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// What a read leaves unread is told: anything after the 26th entry.
TEST(ShortcutFile, TellsWhenLinesAfterThe26thWereNotRead) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t count;
    bool unread;
  };
  const Case cases[] = {
      {"TwentySixLines", Lines(1, 26), 26, false},
      {"TwentySixWithoutTheLastLineEnd", Lines(1, 25) + "C26,x", 26, false},
      {"TwentySixCrLf", Lines(1, 26, "\r\n"), 26, false},
      {"TwentySevenLines", Lines(1, 27), 26, true},
      {"AnEmptyLineAfterTwentySix", Lines(1, 26) + "\n", 26, true},
      {"ALoneCrAfterTwentySix", Lines(1, 26) + "\r", 26, true},
      {"PiecesOfOneLongLine", std::string(26 * 254, 'x'), 26, false},
      {"PiecesOfALongerLine", std::string(26 * 254 + 1, 'x'), 26, true},
      {"Utf8PiecesOfALongLine", "\xEF\xBB\xBF" + std::string(26 * 254, 'x'), 26, false},
      {"ShortFile", Lines(1, 3), 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFile scratch;
    ShortcutTable table;
    int32_t count = -1;
    bool unread = !c.unread;
    test::RecordingReporter messages;
    ASSERT_EQ(ReadShortcutFile(scratch.write(c.bytes), table, count, messages, &unread), 0);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(unread, c.unread);
    EXPECT_TRUE(messages.messages().empty());
  }
}

// A NUL byte is never text: a UTF-16 file, a binary file or a sparse one is refused whole, with
// the table as it was, rather than read as blank entries.
TEST(ShortcutFile, FileWithNulBytesIsNotText) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"Utf16WithItsMark", std::string("\xFF\xFE"
                                       "A\0B\0,\0x\0\n\0",
                                       12)},
      {"Utf16BigEndian", std::string("\0A\0B\0,\0x\0\n", 10)},
      {"OneNulInALine", std::string("AB,Sal\0mon\nCD,x\n", 16)},
      {"NulInTheTwentySixthLine", Lines(1, 25) + std::string("C26,\0\n", 6)},
      {"NulsOnly", std::string(300, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFile scratch;
    const std::string path = scratch.write(c.bytes);
    ShortcutTable table;
    table[0] = {0, 0, "AB", "Salmon"};
    int32_t count = 1;
    test::RecordingReporter messages;
    EXPECT_EQ(ReadShortcutFile(path, table, count, messages), -1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(table[0], (ShortcutEntry{0, 0, "AB", "Salmon"}));
    EXPECT_THAT(messages.messages(),
                ::testing::ElementsAre(test::RecordingReporter::Message{
                    "",
                    "Can't read " + path +
                        ": not a text file (it holds NUL bytes, as a UTF-16 or binary file does). "
                        "Save it as UTF-8 or Windows-1252 text.",
                    MessageKind::Failure}));
  }
}

// A large sparse file reads as NULs: it is refused from its front, not read through.
TEST(ShortcutFile, SparseFileIsRefusedFromItsFront) {
  ScratchFile scratch;
  const std::string path = scratch.write("");
  std::filesystem::resize_file(path, std::uintmax_t{64} << 20);
  ShortcutTable table;
  int32_t count = 0;
  test::RecordingReporter messages;
  EXPECT_EQ(ReadShortcutFile(path, table, count, messages), -1);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_THAT(messages.messages()[0].text, ::testing::HasSubstr("not a text file"));
}

// Past what is read, a NUL byte decides nothing: the file's first 26 lines are text.
TEST(ShortcutFile, NulAfterTheTwentySixthLineIsNotRead) {
  ScratchFile scratch;
  ShortcutTable table;
  int32_t count = 0;
  bool unread = false;
  test::RecordingReporter messages;
  ASSERT_EQ(ReadShortcutFile(scratch.write(Lines(1, 26) + std::string("\0\0", 2)), table, count,
                             messages, &unread),
            0);
  EXPECT_EQ(Valid(table, count), LineEntries(1, 26));
  EXPECT_TRUE(unread);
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
                                       "", "Can't open " + path + ": " + test::CauseOf(GetParam()),
                                       MessageKind::Failure}));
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
