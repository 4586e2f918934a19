#pragma once

#include <string>
#include <vector>

#include "link/environment.h"

namespace doraviz {

// The ports where a board answered the last probe, in probe order, each in the form the port was
// opened under (\\.\COM10 for COM10 on Windows). Emptied at the start of every "Find...".
extern std::vector<std::string> g_foundBoards;

// Probes every listed port, one after the other, with "a#" under the default time-outs. Appends
// one line per port to `log`: "Trying ", the name as listed, then "(err)" (cannot be opened),
// "...Found!" (a board answered 'e', or '%' and the rest of its answer) or "..." (anything else),
// then CR LF. Appends each port where a board answered to `found`. No failure stops the probe.
// It blocks for the sum of the per-port waits; a window shows the busy cursor around it.
void ProbeBoards(Environment& env, std::string& log, std::vector<std::string>& found);

}  // namespace doraviz
