#include "board_model.h"

namespace doraviz::sim {

// The firmware loader is not served yet: the board ignores the download command.
std::unique_ptr<BoardSession> StartLoader(BoardModel& /*board*/, const std::string& /*command*/,
                                          BoardOutput& /*out*/) {
  return nullptr;
}

}  // namespace doraviz::sim
