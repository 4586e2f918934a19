#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/link/port.h"
#include "sim/board_model.h"
#include "sim/virtual_clock.h"

namespace doraviz::sim {

// One serial line with a board (or nothing) at its far end, on virtual time. Bytes from the host
// reach the board at wire speed; the board's answers are queued with the moment they arrive.
class SimLine {
 public:
  SimLine(VirtualClock& clock, std::optional<BoardConfig> board);

  // Host side, used by the in-memory port.
  void hostWrite(const uint8_t* data, uint32_t count);
  // Runs the read rule on virtual time. Fails once the board has hung up and nothing is left.
  bool hostRead(uint8_t* buffer, uint32_t count, uint32_t& received, const Timeouts& timeouts);

  // Unplugs the board now: reads fail once the bytes already on the wire are taken.
  void hangUpNow();

  BoardModel* board() { return board_ ? &*board_ : nullptr; }
  bool hungUp() const;

 private:
  class Output;
  VirtualClock& clock_;
  std::optional<BoardModel> board_;
  mutable std::mutex mutex_;
  std::deque<std::pair<std::chrono::nanoseconds, uint8_t>> toHost_;
  std::chrono::nanoseconds lineFreeAt_{0};
  std::optional<std::chrono::nanoseconds> hangUpAt_;
};

// The serial ports of a test: boards, silent ports, ports that cannot be opened, listed in the
// order they were added. Opening is exclusive, like a real port.
class SimSerialSystem final : public SerialSystem {
 public:
  explicit SimSerialSystem(VirtualClock& clock, bool windowsNames = false)
      : clock_(clock), windowsNames_(windowsNames) {}

  // A port with a board behind it. Returns the board so a test can inspect or change it.
  BoardModel& addBoard(const std::string& name, BoardConfig config = {});
  // A port that opens but where nothing answers.
  void addSilentPort(const std::string& name);
  // A port that is listed but cannot be opened (gone, or held by another program).
  void addUnopenablePort(const std::string& name);
  // Makes the port list unreadable.
  void failListing(bool fail = true) { listingFails_ = fail; }
  // Makes an added port the system's console.
  void makeConsole(const std::string& name);
  // Lists `alias` next, as a second name of the added port `name`: it opens that port's line, and
  // opening it excludes the other name as a real device's symlink does.
  void addAlias(const std::string& alias, const std::string& name);
  // What the system knows of an added port's device (its adapter, its by-id name); its names and
  // device the system fills in.
  void setIdentity(const std::string& name, PortIdentity identity);

  SimLine* line(const std::string& name);
  // How many times a port was opened (failed attempts not counted).
  int openCount(const std::string& name) const;
  bool isOpen(const std::string& name) const;

  bool listPorts(std::vector<std::string>& names) override;
  // The in-memory ports wait on virtual time, which a stop need not cut short: their stop is the
  // one OpenBoardPort adds.
  PortHandle open(const std::string& name, const StopRequest& stop, std::string* error) override;
  bool usesWindowsPortNames() const override { return windowsNames_; }
  bool isSystemConsole(const std::string& name) const override;
  // Each name with the identity set for its port, and the port's first name as its device.
  std::vector<PortIdentity> identifyPorts(const std::vector<std::string>& names) const override;

 private:
  friend class SimPort;
  struct Entry {
    std::unique_ptr<SimLine> line;  // null: cannot be opened
    bool open = false;
    int opens = 0;
    bool console = false;
    std::optional<PortIdentity> identity;
  };
  std::string canonical(const std::string& name) const;
  void release(const std::string& name);

  VirtualClock& clock_;
  bool windowsNames_;
  bool listingFails_ = false;
  mutable std::mutex mutex_;
  std::vector<std::string> order_;
  std::map<std::string, Entry> ports_;
  std::map<std::string, std::string> aliases_;  // a second name, with the port's first name
};

}  // namespace doraviz::sim
