#include "core/send_g/send_g.h"

#include "core/protocol/board_commands.h"
#include "core/protocol/board_exchange.h"

namespace doraviz {

bool SendG(Port& port, Clock& clock) {
  return bool(BoardExchange(port, clock).sendWhole(board::kSendG));
}

}  // namespace doraviz
