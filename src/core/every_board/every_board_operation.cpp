#include "core/every_board/every_board_operation.h"

#include "core/every_board/each_board_at_once.h"

namespace doraviz {

std::vector<PortEnd> FindAll::run(Environment& env, const std::vector<PortIdentity>& ports,
                                  BoardLedger& ledger) {
  // The operation after the probe and the status query does nothing.
  return PortEnds(
      OnEveryBoardAtOnce(env, PortNames(ports), ledger,
                         [](size_t, const std::string&, const StatusAnswer&) { return true; }));
}

}  // namespace doraviz
