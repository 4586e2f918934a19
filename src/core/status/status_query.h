#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/link/environment.h"
#include "core/status/status_reply.h"

namespace doraviz {

// The record count of the last status query: 1 at start, the board's count after an accepted
// reply, 0 after a rejected one. The record upload takes it as its progress range.
extern int32_t g_boardRecordCount;

// What the status exchange brought once it got as far as the read: the parsed reply (nothing when
// it was rejected) and the status line to show for it.
struct StatusAnswer {
  std::optional<BoardStatus> status;
  std::string line;

  // The record count the windows take from it: the board's count, or 0 for a rejected reply.
  int32_t recordCount() const { return status ? status->recordCount : 0; }
};

// Asks the board on `portName` for its status ("b#", a 500 ms pause, a read of up to 64 bytes)
// and touches nothing but that port, so several boards can be asked at the same time. Nothing
// when the port cannot be opened or the write or the read fails; `error` then says why.
std::optional<StatusAnswer> AskBoardStatus(Environment& env, std::string portName,
                                           std::string* error = nullptr);

// The status query of the windows: AskBoardStatus, then g_boardRecordCount set from the answer.
// Returns the status line to show. Returns nothing, changing nothing, when the exchange did not
// get as far as the read; `error` then says why.
std::optional<std::string> QueryBoardStatusLine(Environment& env, std::string portName,
                                                std::string* error = nullptr);

}  // namespace doraviz
