#include "core/send_g/send_g.h"

#include <string>

#include "core/link/board_commands.h"

namespace doraviz {

bool SendG(Port& port) {
  uint32_t written = 0;
  return port.write(std::string(board::kSendG), written) && written == board::kSendG.size();
}

}  // namespace doraviz
