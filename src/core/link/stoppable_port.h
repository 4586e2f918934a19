#pragma once

#include "core/link/port.h"
#include "core/link/stop_request.h"

namespace doraviz {

// `port` (or no port) made to obey `stop`, as OpenBoardPort hands every port out: once the stop is
// requested, the next read or write fails. A failed read or write is what every operation already
// handles as a lost link, so an operation stops at its next exchange, the upload keeps the bytes
// that came and the firmware update never reaches its burn command. A write refused sends nothing;
// a write that ran reports what it did, so a command that went out is never reported as not sent,
// and none starts after the stop (StopRequest::sendUnlessStopped). A read under way when the stop
// came ends early where the port's wait obeys the stop too (the system's ports do) and fails,
// still handing over the bytes it took. `stop` must outlive the port.
PortHandle ObeyingStop(PortHandle port, const StopRequest& stop);

}  // namespace doraviz
