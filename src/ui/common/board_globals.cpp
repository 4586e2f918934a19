/*
 * Defines the windows' shared board state, empty at start but for the count.
 */
#include "ui/common/board_globals.h"

namespace doraviz::ui {

std::vector<std::string> g_foundBoards;
int32_t g_boardRecordCount = 1;
std::optional<BoardStatus> g_boardStatus;
std::string g_boardStatusPort;

}  // namespace doraviz::ui
