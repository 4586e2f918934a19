#include "board_model.h"

namespace doraviz::sim {

// The species download is not served yet: the board ignores "f".
std::unique_ptr<BoardSession> StartSpeciesDownload(BoardModel& /*board*/, BoardOutput& /*out*/) {
  return nullptr;
}

}  // namespace doraviz::sim
