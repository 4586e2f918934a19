/*
 * Probes ports in parallel but reports them serially: `log` and `found` are touched only after
 * RunAtOnce has returned every result.
 */
#include "core/probe/probe_at_once.h"

#include "core/link/run_at_once.h"

namespace doraviz {

void ProbeBoardsAtOnce(Environment& env, const std::vector<std::string>& ports, std::string& log,
                       std::vector<std::string>& found, const PortProbed& probed) {
  const std::vector<PortProbe> probes = RunAtOnce(ports.size(), [&](size_t i) {
    PortProbe probe = ProbePort(env, ports[i]);
    if (probed) probed(i, probe);
    return probe;
  });
  // Going by index keeps the lines in the order of `ports`, whichever probe ended first.
  for (size_t i = 0; i < ports.size(); ++i) {
    log += ProbeLogLine(ports[i], probes[i].outcome);
    if (probes[i].outcome == ProbeOutcome::Found) found.push_back(probes[i].openedName);
  }
}

}  // namespace doraviz
