#pragma once

#include <string>
#include <vector>

#include "core/discovery/probe_boards.h"

namespace doraviz {

// Probes every port of `ports` at the same time, one thread per port, each with the exchange of
// ProbeBoards (ProbePort). Appends to `log` and `found` exactly what ProbeBoards appends for the
// same answers, in the order of `ports`; the wait is that of the slowest port, not their sum.
void ProbeBoardsAtOnce(Environment& env, const std::vector<std::string>& ports, std::string& log,
                       std::vector<std::string>& found);

}  // namespace doraviz
