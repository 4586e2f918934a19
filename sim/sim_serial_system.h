#pragma once

#include <chrono>
#include <deque>
#include <functional>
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
  // Unplugs the port `name` (an added port, or an alias): it and every other name of it leave the
  // list, it can no longer be opened, and its board hangs up, so a read of a port open on it fails
  // once the bytes on the wire are taken. Adding the name again plugs in a new port.
  void unplug(const std::string& name);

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
  // Told, on the thread that changes the list, each time a port is added, given another name or
  // unplugged.
  std::unique_ptr<PortWatch> watchPorts(std::function<void()> changed) override;

 private:
  friend class SimPort;
  class Watch;
  struct Entry {
    std::unique_ptr<SimLine> line;  // null: cannot be opened
    bool open = false;
    int opens = 0;
    bool console = false;
    std::optional<PortIdentity> identity;
  };
  std::string canonical(const std::string& name) const;
  void release(const std::string& name);
  // A new line for the port `name`; the line it had, which a port still open may read, is kept.
  std::unique_ptr<SimLine>& freshLine(const std::string& name);
  // Tells every watch that the list changed. Called without mutex_ held.
  void tellWatches();

  VirtualClock& clock_;
  bool windowsNames_;
  bool listingFails_ = false;
  mutable std::mutex mutex_;
  std::vector<std::string> order_;
  std::map<std::string, Entry> ports_;
  std::map<std::string, std::string> aliases_;  // a second name, with the port's first name
  std::vector<std::unique_ptr<SimLine>> unpluggedLines_;
  std::mutex watchMutex_;  // held while a watch is told, and while one comes or goes
  std::map<int, std::function<void()>> watches_;
  int nextWatch_ = 0;
};

}  // namespace doraviz::sim
