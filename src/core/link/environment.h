#pragma once

#include "core/link/clock.h"
#include "core/link/port.h"

namespace doraviz {

// What a board operation reaches the outside world through: the serial ports and the clock.
// The program wires the real ones, tests the simulated board and a virtual clock.
struct Environment {
  SerialSystem& serial;
  Clock& clock;
};

}  // namespace doraviz
