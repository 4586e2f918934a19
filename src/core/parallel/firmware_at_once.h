#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/link/environment.h"
#include "core/link/link_trace.h"
#include "core/manage/firmware_update.h"
#include "core/parallel/each_board_at_once.h"
#include "core/report/reporter.h"

namespace doraviz {

// How one board's firmware update ended: FirmwareThreadProc's answer (0 burned, 1 any failure),
// and when its port could not be opened, the reason behind the message.
struct FirmwareResult {
  uint32_t code = 1;
  std::string portError;
  bool traced = true;  // false when the board was left alone for want of its trace
};

using PortFirmware = BoardAtOnce<FirmwareResult>;

// What a caller of UpdateFirmwareAtOnce gives every port's worker, beside the probe and status of
// BoardsObserver. Each call comes from the worker of that port.
class FirmwareObserver : public BoardsObserver {
 public:
  // The reporter of that board's update: its own, called from its worker alone. The image was
  // checked before any board was touched, so no worker asks it a question.
  virtual Reporter& reporter(size_t index) = 0;
  // Where the exchange with the board on port `index` is traced, asked once its port is open and
  // before the board hears a byte of the update; nothing leaves the board alone.
  virtual LinkLog* traceLog(size_t index, const StatusAnswer& status) = 0;
  // The update of port `index` has ended.
  virtual void updateEnded(size_t /*index*/, const FirmwareResult& /*result*/) {}
};

// The image, read and checked once (ReadFirmwareImage), to every board on `ports`, at the same
// time (OnEveryBoardAtOnce): the probe, the status exchange and then exactly the single-board
// update (OpenFirmwarePort, SendFirmwareImage), each board with its own port and trace and every
// one with the same bytes, those that were checked. A board whose update fails stops no other.
// Returns when every worker has ended, with what became of each port in the order of `ports`.
std::vector<PortFirmware> UpdateFirmwareAtOnce(Environment& env,
                                               const std::vector<std::string>& ports,
                                               const FirmwareImage& image,
                                               FirmwareObserver& observer);

}  // namespace doraviz
