#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/status/status_reply.h"

namespace doraviz::ui {

// What the windows remember of the boards between one operation and the next. The core knows
// nothing of these: the windows set them from what its operations return.

// The ports where a board answered the last probe, in probe order, each in the form the port was
// opened under (\\.\COM10 for COM10 on Windows). Emptied at the start of every "Find...".
extern std::vector<std::string> g_foundBoards;

// The record count of the last status query: 1 at start, the board's count after an accepted
// reply, 0 after a rejected one. The record upload takes it as its progress range.
extern int32_t g_boardRecordCount;

// The parsed reply of the last status query that got an answer, and the port it came from: an
// upload from that port expects that many records and stops past that capacity. Nothing after a
// rejected reply.
extern std::optional<BoardStatus> g_boardStatus;
extern std::string g_boardStatusPort;

}  // namespace doraviz::ui
