#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/probe/probe_boards.h"

namespace doraviz {

// Told of each port's probe as soon as it has ended, on that port's own thread (so several calls
// may come at once), with the port's index in `ports`.
using PortProbed = std::function<void(size_t index, const PortProbe& probe)>;

// Probes every port of `ports` at the same time, one thread per port, each with the exchange of
// ProbeBoards (ProbePort). Appends to `log` and `found` exactly what ProbeBoards appends for the
// same answers, in the order of `ports`; the wait is that of the slowest port, not their sum.
// `probed`, when given, hears of each port as it ends.
void ProbeBoardsAtOnce(Environment& env, const std::vector<std::string>& ports, std::string& log,
                       std::vector<std::string>& found, const PortProbed& probed = {});

}  // namespace doraviz
