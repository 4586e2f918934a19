#pragma once

#include "core/link/clock.h"
#include "core/link/port.h"
#include "core/link/stop_request.h"

namespace doraviz {

// What a board operation reaches the outside world through: the serial ports and the clock, and
// the stop it obeys. The program wires the real ones, tests the simulated board and a virtual
// clock; the stop is that of whoever may stop the operation (the command line's signals, a
// window's run), and the operation hands it on to every port, file and loop of its work.
struct Environment {
  SerialSystem& serial;
  Clock& clock;
  const StopRequest& stop;
};

}  // namespace doraviz
