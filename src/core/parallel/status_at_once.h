#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/status_query.h"

namespace doraviz {

// One board's answer to the status query, or why the exchange did not get as far as the read.
struct BoardStatusResult {
  std::optional<StatusAnswer> answer;
  std::string error;
};

// Asks every board of `ports` for its status at the same time, one thread per board, each with
// AskBoardStatus. The results come in the order of `ports`. g_boardRecordCount is not touched.
std::vector<BoardStatusResult> AskBoardStatusAtOnce(Environment& env,
                                                    const std::vector<std::string>& ports);

}  // namespace doraviz
