/*
 * Probes the ports in parallel but fills `log` and `found` only after RunAtOnce has joined its
 * threads, so neither needs a lock and both keep the order of `ports`.
 */
#include "core/parallel/probe_at_once.h"

#include "core/parallel/run_at_once.h"

namespace doraviz {

void ProbeBoardsAtOnce(Environment& env, const std::vector<std::string>& ports, std::string& log,
                       std::vector<std::string>& found) {
  const std::vector<PortProbe> probes =
      RunAtOnce(ports.size(), [&](size_t i) { return ProbePort(env, ports[i]); });
  for (size_t i = 0; i < ports.size(); ++i) {
    log += ProbeLogLine(ports[i], probes[i].outcome);
    if (probes[i].outcome == ProbeOutcome::Found) found.push_back(probes[i].openedName);
  }
}

}  // namespace doraviz
