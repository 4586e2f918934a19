#include "core/send_g/send_g.h"

#include "core/link/board_commands.h"
#include "core/link/board_exchange.h"

namespace doraviz {

bool SendG(Port& port) {
  // Nothing is read and nothing waits, so the clock is never used.
  return bool(BoardExchange(port, SystemClock()).sendWhole(board::kSendG));
}

}  // namespace doraviz
