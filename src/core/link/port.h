#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/link/link_settings.h"
#include "core/link/port_identity.h"
#include "core/link/port_watch.h"
#include "core/link/stop_request.h"
#include "core/link/timeouts.h"

namespace doraviz {

// An open serial port, held exclusively by its opener. Destroying it closes the port and releases
// the hold, so another open of the same port can then succeed.
//
// read() obeys the read rule of the time-out profile in force (see Timeouts): it succeeds when it
// ends by count or by a time-out, with whatever arrived, and fails only on an input/output error
// (a board unplugged). write() hands all bytes to the port or stops at the write deadline.
class Port {
 public:
  virtual ~Port() = default;

  virtual bool setTimeouts(const Timeouts& timeouts) = 0;
  virtual bool applyLinkSettings(const LinkSettings& settings) = 0;
  virtual bool write(const uint8_t* data, uint32_t count, uint32_t& written) = 0;
  virtual bool read(uint8_t* buffer, uint32_t count, uint32_t& received) = 0;

  bool write(const std::string& bytes, uint32_t& written) {
    return write(reinterpret_cast<const uint8_t*>(bytes.data()),
                 static_cast<uint32_t>(bytes.size()), written);
  }
};

// A port handle: an open port, or no port at all (the invalid handle). Resetting it closes the
// port.
using PortHandle = std::unique_ptr<Port>;

// The operating system's serial ports: what it lists and how one is opened. The program wires the
// real one; tests wire simulated boards.
class SerialSystem {
 public:
  virtual ~SerialSystem() = default;

  // Fills `names` (emptied first) with the serial ports in the order the system lists them.
  // False when the list cannot be read at all.
  virtual bool listPorts(std::vector<std::string>& names) = 0;

  // Opens a port exclusively, with no settings applied yet. On failure returns null and, when
  // `error` is given, says why in words for the operator. Once `stop` is requested, a wait of the
  // port's reads ends within 50 ms (OpenBoardPort adds the rest of the stop's rule); `stop` must
  // outlive the port.
  virtual PortHandle open(const std::string& name, const StopRequest& stop, std::string* error) = 0;

  // True where ports have Windows names (COM10) that take the device-path form.
  virtual bool usesWindowsPortNames() const = 0;

  // True when the port `name` is the system's active console (a server's serial console): a
  // probe must neither reconfigure it nor type into it. A system that wraps another asks it.
  virtual bool isSystemConsole(const std::string& /*name*/) const { return false; }

  // What the system knows of the devices behind `names`: one identity each, in their order, read
  // from the system's own records (no port is opened). A system that knows nothing of its devices
  // gives their names alone.
  virtual std::vector<PortIdentity> identifyPorts(const std::vector<std::string>& names) const {
    std::vector<PortIdentity> identities;
    for (const std::string& name : names) identities.push_back(NameOnlyIdentity(name));
    return identities;
  }

  // Calls `changed` each time the list of ports may have changed (a port appeared or went), from a
  // thread of the watch's own or of whoever changed the list, until the watch returned is
  // destroyed. Null where the system cannot tell; a window then learns it from the window system
  // where that tells (Windows' device notices).
  virtual std::unique_ptr<PortWatch> watchPorts(std::function<void()> /*changed*/) {
    return nullptr;
  }
};

}  // namespace doraviz
