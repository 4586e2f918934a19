#pragma once

#include <string>
#include <vector>

#include "core/link/environment.h"

namespace doraviz {

// What the probe of one port found.
enum class ProbeOutcome {
  CannotOpen,  // "(err)": the port is gone or held by another program
  NoBoard,     // "...": nothing, or something else than a board, answered
  Found,       // "...Found!": a board answered 'e', or '%' and the rest of its answer
  Skipped,     // "(skipped: system console)": never opened, so nothing was typed into it
};

struct PortProbe {
  ProbeOutcome outcome = ProbeOutcome::CannotOpen;
  std::string openedName;  // the name the port was opened under, when a board was found
  // Why a port could not be opened, in words for the operator and without the port's name ("the
  // port is in use by another program"); empty otherwise.
  std::string openError;
};

// Probes one port: opens it exclusively under the default time-outs, sends "a#" and judges the
// answer, then closes it. Touches nothing but the port, so ports can be probed at the same time.
// The system's console is left alone: it is neither opened nor written to.
PortProbe ProbePort(Environment& env, const std::string& listed);

// The probe log's line for one port: "Trying ", the name as listed, the outcome text, CR LF.
std::string ProbeLogLine(const std::string& listed, ProbeOutcome outcome);

// Probes every listed port, one after the other, with "a#" under the default time-outs. Appends
// one line per port to `log` (ProbeLogLine) and each port where a board answered to `found`. No
// failure stops the probe. It blocks for the sum of the per-port waits; a window shows the busy
// cursor around it.
void ProbeBoards(Environment& env, std::string& log, std::vector<std::string>& found);

}  // namespace doraviz
