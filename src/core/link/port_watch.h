#pragma once

namespace doraviz {

// A watch on the system's list of serial ports (SerialSystem::watchPorts). While it lives, it
// tells the one who asked for it each time the list may have changed; once it is destroyed it
// tells nothing more.
class PortWatch {
 public:
  virtual ~PortWatch() = default;
};

}  // namespace doraviz
