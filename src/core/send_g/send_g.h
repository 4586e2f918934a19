#pragma once

#include "core/link/clock.h"
#include "core/link/port.h"

namespace doraviz {

// The "!!!" button: writes the single byte "g" under the port's profile. Nothing is read; what the
// board makes of the byte is its own affair. True when the byte went out.
bool SendG(Port& port, Clock& clock);

}  // namespace doraviz
