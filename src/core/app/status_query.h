#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/environment.h"

namespace doraviz {

// The record count of the last status query: 1 at start, the board's count after an accepted
// reply, 0 after a rejected one. The record upload takes it as its progress range.
extern int32_t g_boardRecordCount;

// Asks the board on `portName` for its status ("b#", a 500 ms pause, a read of up to 64 bytes).
// Returns the status line to show and sets g_boardRecordCount, once the exchange got as far as the
// read. Returns nothing, changing nothing, when the port cannot be opened or the write or the read
// fails; `error` then says why.
std::optional<std::string> QueryBoardStatusLine(Environment& env, std::string portName,
                                                std::string* error = nullptr);

}  // namespace doraviz
