// Species names from a shortcut file to the board: the file's encoding as the reader takes it
// (UTF-8 with or without its byte-order mark, else Windows-1252), the names the operator is shown,
// and the Windows-1252 bytes the board receives, or the refusal that sends nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/species/shortcut_file.h"
#include "core/species/species_download.h"
#include "support/recording_reporter.h"
#include "support/scratch_folder.h"
#include "support/sim_fixture.h"

namespace doraviz {
namespace {

using test::RecordingReporter;

struct NamesCase {
  const char* name;
  std::string file;                // the file's bytes
  std::vector<std::string> shown;  // each entry as "code,name", in UTF-8
  std::string received;            // every byte the board took in
  std::string message;             // the download's one message
};
void PrintTo(const NamesCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kRefused =
    ", which the board cannot store: it takes the characters of Windows-1252 only. Nothing was "
    "sent to the board.";

class SpeciesNamesTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(SpeciesNamesTest, TheBoardReceivesWindows1252) {
  const NamesCase& c = GetParam();
  test::ScratchFolder folder;
  const std::string path = folder.file("table.bcf");
  std::ofstream(test::Utf8Path(path), std::ios::binary) << c.file;

  RecordingReporter reader;
  ShortcutTable table;
  int32_t count = 0;
  ASSERT_EQ(ReadShortcutFile(path, table, count, reader), 0);
  EXPECT_TRUE(reader.messages().empty());
  std::vector<std::string> shown;
  for (int32_t i = 0; i < count; ++i)
    shown.push_back(table[static_cast<size_t>(i)].code + "," + table[static_cast<size_t>(i)].name);
  EXPECT_EQ(shown, c.shown);

  test::SimWorld world;
  sim::BoardModel& board = world.serial.addBoard("ttyS0");
  RecordingReporter download;
  std::string port = "ttyS0";
  const bool complete = DownloadSpeciesTable(
      world.env, port, std::span<ShortcutEntry>(table.data(), static_cast<size_t>(count)),
      download);
  const auto& received = board.state().received;
  EXPECT_EQ(std::string(received.begin(), received.end()), c.received);
  EXPECT_EQ(complete, c.message == kSpeciesDownloadComplete);
  ASSERT_EQ(download.messages().size(), 1u);
  EXPECT_EQ(download.messages()[0].text, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpeciesNamesTest,
    ::testing::Values(
        NamesCase{"Utf8",
                  "GF,Gr\u00fcnfink\nEU,\u20acuro \u0153il\n",
                  {"GF,Gr\u00fcnfink", "EU,\u20acuro \u0153il"},
                  "f1\n2\nGF,Gr\xFCnfink\nEU,\x80uro \x9Cil\n",
                  kSpeciesDownloadComplete},
        NamesCase{"Utf8WithByteOrderMark",
                  "\xEF\xBB\xBFGF,Gr\u00fcnfink\r\n\u0152,\u0152dic\u00e8me\r\n",
                  {"GF,Gr\u00fcnfink", "\u0152,\u0152dic\u00e8me"},
                  "f1\n2\nGF,Gr\xFCnfink\n\x8C,\x8C"
                  "dic\xE8me\n",
                  kSpeciesDownloadComplete},
        // A Latin-1 file goes to the board byte for byte.
        NamesCase{"Latin1",
                  "GF,Gr\xFCnfink\n\xC5L,\xC5land \xFF\n",
                  {"GF,Gr\u00fcnfink", "\u00c5L,\u00c5land \u00ff"},
                  "f1\n2\nGF,Gr\xFCnfink\n\xC5L,\xC5land \xFF\n",
                  kSpeciesDownloadComplete},
        NamesCase{"Windows1252Only",
                  "EU,\x80uro \x9Cil\n",
                  {"EU,\u20acuro \u0153il"},
                  "f1\n1\nEU,\x80uro \x9Cil\n",
                  kSpeciesDownloadComplete},
        // Twenty characters, not twenty bytes: the UTF-8 name is cut after its 20th letter.
        NamesCase{"Utf8NameShortenedByCharacters",
                  "GF,Gr\u00fcnfink \u00e0 t\u00eate \u00e9carlate\n",
                  {"GF,Gr\u00fcnfink \u00e0 t\u00eate \u00e9carlate"},
                  "f1\n1\nGF,Gr\xFCnfink \xE0 t\xEAte \xE9"
                  "car\n",
                  kSpeciesDownloadComplete},
        NamesCase{"OutsideWindows1252",
                  "GF,Gr\u00fcnfink\nLB,\u0141ab\u0119d\u017a\n",
                  {"GF,Gr\u00fcnfink", "LB,\u0141ab\u0119d\u017a"},
                  "",
                  "Entry B (code \"LB\") holds \"\u0141\" (U+0141)" + kRefused},
        // One line not in UTF-8 makes the file Windows-1252: its bytes reach the board as they are.
        NamesCase{"Mixed",
                  "GF,Gr\u00fcnfink\n\xC5L,\xC5land\n",
                  {"GF,Gr\u00c3\u00bcnfink", "\u00c5L,\u00c5land"},
                  "f1\n2\nGF,Gr\xC3\xBCnfink\n\xC5L,\xC5land\n",
                  kSpeciesDownloadComplete}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace doraviz
