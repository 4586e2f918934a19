#pragma once

#include <chrono>
#include <string>

#include "core/link/environment.h"
#include "sim/board_model.h"
#include "sim/sim_serial_system.h"
#include "sim/virtual_clock.h"

namespace doraviz::test {

// The in-memory board world of a unit test: a virtual clock, simulated ports, a stop the test may
// request, and the environment that core operations take.
struct SimWorld {
  explicit SimWorld(bool windowsNames = false) : serial(clock, windowsNames) {}

  sim::VirtualClock clock;
  sim::SimSerialSystem serial;
  StopRequest stop;
  Environment env{serial, clock, stop};

  // Milliseconds of virtual time since `start`.
  double elapsedMs(std::chrono::nanoseconds start) const {
    return std::chrono::duration<double, std::milli>(clock.now() - start).count();
  }
};

}  // namespace doraviz::test
