// The live table of retrieve-all on a terminal: it keeps within the terminal's height, the boards
// at work first, so every redraw reaches back to its own first line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/live_table.h"
#include "core/text/byte_text.h"

namespace doraviz::cli {
namespace {

struct Table {
  std::vector<BoardRow> rows;
  std::vector<bool> atWork;
  std::vector<std::string> lines;
};

// `boards` rows named port0, port1, ...; those whose index `finished` holds are done.
Table Boards(size_t boards, const std::function<bool(size_t)>& finished) {
  Table table;
  for (size_t i = 0; i < boards; ++i) {
    const std::string port = "port" + std::to_string(i);
    table.rows.push_back({port, "1Q", 0, 4000, finished(i) ? "done" : "uploading", true});
    table.atWork.push_back(!finished(i));
    table.lines.push_back(port + "  1Q  0/4000  " + table.rows.back().state);
  }
  return table;
}

struct HeightCase {
  const char* name;
  size_t boards;
  size_t working;  // the last `working` boards are at work, the others finished
  size_t columns, height;
  size_t expectedLines;
  const char* countLine;  // the last line, or "" when every row is shown
};

class LiveTableHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(LiveTableHeight, KeepsWithinTheTerminalBoardsAtWorkFirst) {
  const HeightCase& c = GetParam();
  const Table table = Boards(c.boards, [&](size_t i) { return i + c.working < c.boards; });
  const std::vector<std::string> lines =
      LiveTableLines(table.rows, table.atWork, table.lines, c.columns, c.height);

  ASSERT_EQ(lines.size(), c.expectedLines);
  EXPECT_LT(lines.size(), c.height);  // the cursor's line stays on the screen too
  for (const std::string& line : lines) EXPECT_LT(Utf8Length(line), c.columns) << line;
  const size_t tableRows = std::string(c.countLine).empty() ? lines.size() : lines.size() - 1;
  if (!std::string(c.countLine).empty()) {
    EXPECT_EQ(lines.back(), c.countLine);
  }

  // Every board at work that has room shows, before any finished one takes a line; rows keep
  // their order.
  size_t shownWorking = 0, last = 0;
  for (size_t k = 0; k < tableRows; ++k) {
    const size_t index = std::stoul(lines[k].substr(4));
    EXPECT_TRUE(k == 0 || index > last) << lines[k];
    last = index;
    if (table.atWork[index]) ++shownWorking;
  }
  EXPECT_EQ(shownWorking, std::min(c.working, tableRows));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveTableHeight,
    ::testing::Values(
        // 64 boards on 80x24: 22 rows and the count, all of them at work while they upload ...
        HeightCase{"AllAtWork", 64, 64, 80, 24, 23, "... 42 more boards: 0 finished, 42 at work"},
        // ... the few still at work among the finished ones ...
        HeightCase{"FewAtWork", 64, 5, 80, 24, 23, "... 42 more boards: 42 finished, 0 at work"},
        // ... and every row once they fit in the lines above the cursor's.
        HeightCase{"AllFit", 23, 3, 80, 24, 23, ""},
        HeightCase{"OneTooMany", 24, 24, 80, 24, 23, "... 2 more boards: 0 finished, 2 at work"},
        // A terminal of two lines still takes a line of the table, and the count alone then.
        HeightCase{"TwoLines", 5, 5, 80, 2, 1, "... 5 more boards: 0 finished, 5 at work"},
        // A narrow terminal cuts the count line, never wraps it.
        HeightCase{"Narrow", 64, 64, 20, 24, 23, "... 42 more boards:"}),
    [](const auto& test) { return std::string(test.param.name); });

// The live table itself: each redraw goes back up exactly the lines it drew last, never more
// than the terminal holds (24 lines when it cannot be told, as on a captured stderr).
TEST(LiveTableRedraw, GoesBackOverWhatItDrewOnly) {
  std::vector<BoardRow> rows;
  for (int i = 0; i < 64; ++i)
    rows.push_back({"port" + std::to_string(i), "", 0, std::nullopt, "probing", true});
  ::testing::internal::CaptureStderr();
  {
    LiveTable table(rows, true);
    // Each step given time for a redraw (ten a second) to draw it.
    const auto redraw = [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); };
    redraw();
    for (size_t i = 0; i < 64; ++i) table.setStatus(i, "1Q", 10, "uploading");
    redraw();
    table.printAbove([] {});
    for (size_t i = 0; i < 60; ++i) table.finish(i, "done");
    redraw();
    table.stop();
  }
  const std::string screen = ::testing::internal::GetCapturedStderr();

  // Split at each "back up N lines, erase below" and count the lines drawn before it.
  const std::regex up("\x1b\\[([0-9]+)A\r\x1b\\[J");
  size_t drawn = 0;
  auto at = std::sregex_iterator(screen.begin(), screen.end(), up);
  size_t from = 0;
  for (; at != std::sregex_iterator(); ++at) {
    drawn =
        static_cast<size_t>(std::count(screen.begin() + static_cast<long>(from),
                                       screen.begin() + static_cast<long>(at->position()), '\n'));
    EXPECT_EQ(std::stoul((*at)[1]), drawn);
    EXPECT_LE(drawn, 23u);
    from = static_cast<size_t>(at->position() + at->length());
  }
  const std::string last = screen.substr(from);
  EXPECT_LE(std::count(last.begin(), last.end(), '\n'), 23);
  // The last drawing: the four boards still at work, and the count of the others.
  for (const char* port : {"port60 ", "port61 ", "port62 ", "port63 "})
    EXPECT_NE(last.find(port), std::string::npos) << last;
  EXPECT_NE(last.find("... 42 more boards: 42 finished, 0 at work"), std::string::npos) << last;
}

}  // namespace
}  // namespace doraviz::cli
