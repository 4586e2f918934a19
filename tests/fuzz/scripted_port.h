#pragma once

#include <string>
#include <vector>

#include "core/link/port.h"
#include "fuzz_input.h"
#include "sim/virtual_clock.h"

namespace doraviz::fuzz {

// Serial ports whose every outcome comes from the fuzz input: whether a port opens, how much of a
// write goes out and whether it fails, what a read brings (nothing, some bytes, as many as asked,
// or a failure after some bytes). Time passes on a virtual clock as a real line would take it, a
// read that brings nothing costing its whole time-out, so the operations' waits cost nothing.
class ScriptedSerialSystem final : public SerialSystem {
 public:
  ScriptedSerialSystem(FuzzInput& input, sim::VirtualClock& clock, std::vector<std::string> names,
                       bool windowsNames)
      : input_(input), clock_(clock), names_(std::move(names)), windowsNames_(windowsNames) {}

  bool listPorts(std::vector<std::string>& names) override;
  PortHandle open(const std::string& name, const StopRequest& stop, std::string* error) override;
  bool usesWindowsPortNames() const override { return windowsNames_; }

  // Ports opened and not yet closed: every operation must close what it opened.
  int openPorts() const { return openPorts_; }
  // Every byte handed to a write, in order.
  const std::string& sent() const { return sent_; }

 private:
  friend class ScriptedPort;
  FuzzInput& input_;
  sim::VirtualClock& clock_;
  std::vector<std::string> names_;
  bool windowsNames_;
  int openPorts_ = 0;
  std::string sent_;
};

}  // namespace doraviz::fuzz
