// Where a stop found each board of an every-board run, in the words the command line and the All
// Boards dialog both print.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/every_board/every_board_words.h"
#include "core/firmware/firmware_all.h"
#include "core/retrieval/retrieve_all.h"
#include "core/species/species_all.h"

namespace doraviz {
namespace {

TEST(StoppedWhere, SaysHowFarTheBoardGotInItsOwnCount) {
  struct Case {
    const char* name;
    PortEnd end;
    const EveryBoardWords& words;
    int32_t received;
    std::optional<int32_t> count;
    std::string where;
  };
  PortEnd notAsked, asking, answered, started;
  asking.statusAsked = true;
  answered.statusAsked = answered.statusAnswered = true;
  started.statusAsked = started.statusAnswered = started.started = true;
  const Case cases[] = {
      {"before the status", notAsked, RetrieveAllWords(), 0, std::nullopt,
       "stopped before the status query"},
      {"during the status", asking, RetrieveAllWords(), 0, std::nullopt,
       "stopped during the status query"},
      {"before the upload", answered, RetrieveAllWords(), 0, 300, "stopped before the upload"},
      {"records of a known count", started, RetrieveAllWords(), 120, 300,
       "stopped at 120 of 300 records"},
      // A board whose status was not understood has no count to give: never "of 0".
      {"records of an unknown count", started, RetrieveAllWords(), 475, std::nullopt,
       "stopped after 475 records"},
      {"records of a count of 0", started, RetrieveAllWords(), 0, 0, "stopped at 0 of 0 records"},
      {"entries", started, ShortcutsAllWords(), 2, 3, "stopped at 2 of 3 entries"},
      {"image part way", started, FirmwareAllWords(), 256, 600,
       "stopped at 256 of 600 image bytes"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StoppedWhere(c.end, c.words, c.received, c.count), c.where) << c.name;
}

}  // namespace
}  // namespace doraviz
