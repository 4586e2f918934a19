/*
 * Holds the probe and query results that the windows share.
 */
#include "ui/common/board_globals.h"

namespace doraviz::ui {

std::vector<std::string> g_foundBoards;
int32_t g_boardRecordCount = 1;

}  // namespace doraviz::ui
