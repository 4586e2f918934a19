/*
 * Simulates serial ports in memory: a write feeds the board model byte by byte at wire pace, and
 * the answers wait in a queue stamped with their arrival moments. A read takes bytes from that
 * queue and moves the virtual clock forward instead of sleeping. The port system maps names and
 * aliases to lines, allows one open port per line and tells watches when the list changes. Ports
 * and watches hold plain references into the system, so it must outlive them. Lines that are
 * replaced or unplugged are kept until the system goes.
 */
#include "sim/sim_serial_system.h"

#include <algorithm>

namespace doraviz::sim {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// What the board sends goes onto the line behind whatever is still going out.
class SimLine::Output final : public BoardOutput {
 public:
  // `at` is the arrival moment of the host byte being answered. The methods touch the line without
  // locking, because hostWrite already holds its mutex while the board runs.
  Output(SimLine& line, nanoseconds at) : line_(line), at_(at) {}

  void send(const uint8_t* bytes, size_t count) override {
    if (line_.hangUpAt_) return;
    // An idle line starts at the moment of the answer, a busy one after its last byte. With the
    // line free at 3 ms and an answer at 2 ms, the first byte arrives at 3 ms plus one byte time.
    nanoseconds t = std::max(line_.lineFreeAt_, at_);
    for (size_t i = 0; i < count; ++i) {
      t += kByteTime;
      line_.toHost_.emplace_back(t, bytes[i]);
    }
    line_.lineFreeAt_ = t;
  }
  void pause(milliseconds quiet) override {
    // Only the free moment moves, so the silence delays what is sent, or a hang-up asked for,
    // after it.
    line_.lineFreeAt_ = std::max(line_.lineFreeAt_, at_) + quiet;
  }
  void hangUp() override {
    // Set to the end of the last queued byte, so that hostRead still hands over all that was sent
    // before. Later calls change nothing.
    if (!line_.hangUpAt_) line_.hangUpAt_ = std::max(line_.lineFreeAt_, at_);
  }
  nanoseconds moment() const override { return at_; }

 private:
  SimLine& line_;
  nanoseconds at_;
};

SimLine::SimLine(VirtualClock& clock, std::optional<BoardConfig> board) : clock_(clock) {
  if (board) board_.emplace(std::move(*board));
}

bool SimLine::hungUp() const {
  std::lock_guard lock(mutex_);
  return hangUpAt_.has_value();
}

void SimLine::hangUpNow() {
  std::lock_guard lock(mutex_);
  // Bytes stamped later than this moment are never read: hostRead drops them when it reports the
  // hang-up.
  if (!hangUpAt_) hangUpAt_ = clock_.now();
}

// The board answers inside this call, but its bytes carry future stamps and the clock does not
// move. With nothing at the far end the bytes are dropped.
void SimLine::hostWrite(const uint8_t* data, uint32_t count) {
  std::lock_guard lock(mutex_);
  if (!board_) return;
  nanoseconds arrival = clock_.now();
  for (uint32_t i = 0; i < count; ++i) {
    arrival += kByteTime;
    Output out(*this, arrival);
    board_->receive(data[i], out);
  }
}

bool SimLine::hostRead(uint8_t* buffer, uint32_t count, uint32_t& received,
                       const Timeouts& timeouts) {
  std::lock_guard lock(mutex_);
  received = 0;
  const nanoseconds start = clock_.now();
  const nanoseconds deadline = start + milliseconds(timeouts.readTotalMs(count));
  const bool intervalTimer = timeouts.readInterval != 0;
  const nanoseconds interval = milliseconds(timeouts.readInterval);
  nanoseconds lastByte{0};
  while (received < count) {
    nanoseconds limit = deadline;
    // The interval limit applies only after a first byte; until then the total time-out alone ends
    // the wait.
    if (received > 0 && intervalTimer) limit = std::min(limit, lastByte + interval);
    const bool haveByte = !toHost_.empty();
    const nanoseconds next = haveByte ? toHost_.front().first : nanoseconds::max();
    // A byte due exactly at the hang-up still counts as arrived. A hang-up beyond the limit is
    // left to a later read, and this one times out normally. On failure `received` keeps the
    // number of bytes already copied.
    if (hangUpAt_ && (!haveByte || next > *hangUpAt_) && *hangUpAt_ <= limit) {
      clock_.advanceTo(*hangUpAt_);
      toHost_.clear();
      return false;  // the board is gone: an input/output error, like an unplugged adapter
    }
    if (!haveByte || next > limit) {
      clock_.advanceTo(limit);
      return true;
    }
    clock_.advanceTo(next);
    // A byte that waited in the queue counts from the start of this read. With a 5 ms interval, a
    // byte from 10 ms read at 50 ms sets the limit to 55 ms, not to 15 ms, which is already past.
    lastByte = std::max(next, start);
    buffer[received++] = toHost_.front().second;
    toHost_.pop_front();
  }
  return true;
}

// An open in-memory port. It keeps its own time-out profile and applies the read rule on the
// line's virtual clock.
class SimPort final : public Port {
 public:
  SimPort(SimSerialSystem& system, std::string name, SimLine& line)
      : system_(system), name_(std::move(name)), line_(line) {}
  ~SimPort() override { system_.release(name_); }

  bool setTimeouts(const Timeouts& timeouts) override {
    timeouts_ = timeouts;
    return true;
  }
  bool applyLinkSettings(const LinkSettings& settings) override {
    settings_ = settings;
    return true;
  }
  bool write(const uint8_t* data, uint32_t count, uint32_t& written) override {
    written = 0;
    // True as soon as a hang-up is scheduled, so writes fail while earlier answers can still be
    // read.
    if (line_.hungUp()) return false;
    line_.hostWrite(data, count);
    written = count;
    return true;
  }
  bool read(uint8_t* buffer, uint32_t count, uint32_t& received) override {
    return line_.hostRead(buffer, count, received, timeouts_);
  }

 private:
  SimSerialSystem& system_;
  std::string name_;
  SimLine& line_;
  Timeouts timeouts_{};
  LinkSettings settings_{};
};

// Call with mutex_ held. The slot returned is null; left that way, the port is listed but cannot
// be opened.
std::unique_ptr<SimLine>& SimSerialSystem::freshLine(const std::string& name) {
  order_.push_back(name);
  std::unique_ptr<SimLine>& line = ports_[canonical(name)].line;
  if (line) unpluggedLines_.push_back(std::move(line));
  return line;
}

// The reference stays valid after an unplug or a replacement, since the old line is moved aside,
// not destroyed.
BoardModel& SimSerialSystem::addBoard(const std::string& name, BoardConfig config) {
  BoardModel* board = nullptr;
  {
    std::lock_guard lock(mutex_);
    std::unique_ptr<SimLine>& line = freshLine(name);
    line = std::make_unique<SimLine>(clock_, std::move(config));
    board = line->board();
  }
  // Outside the lock, so that a callback may list or open ports, which takes mutex_.
  tellWatches();
  return *board;
}

void SimSerialSystem::addSilentPort(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    freshLine(name) = std::make_unique<SimLine>(clock_, std::nullopt);
  }
  tellWatches();
}

void SimSerialSystem::addUnopenablePort(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    freshLine(name);
  }
  tellWatches();
}

void SimSerialSystem::unplug(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    const std::string port = canonical(name);
    // The list goes before the aliases: once an alias is forgotten, canonical() no longer leads it
    // to this port and it would stay listed.
    std::erase_if(order_, [&](const std::string& listed) { return canonical(listed) == port; });
    std::erase_if(aliases_, [&](const auto& alias) { return alias.second == port; });
    auto it = ports_.find(port);
    if (it != ports_.end() && it->second.line) {
      it->second.line->hangUpNow();
      // An open SimPort still refers to this line, so it must stay alive for the reads that report
      // the hang-up.
      unpluggedLines_.push_back(std::move(it->second.line));
    }
  }
  tellWatches();
}

class SimSerialSystem::Watch final : public PortWatch {
 public:
  Watch(SimSerialSystem& system, int id) : system_(system), id_(id) {}
  ~Watch() override {
    // Waits for a round of callbacks in progress; once this returns, the callback is not called
    // again.
    std::lock_guard lock(system_.watchMutex_);
    system_.watches_.erase(id_);
  }

 private:
  SimSerialSystem& system_;
  const int id_;
};

std::unique_ptr<PortWatch> SimSerialSystem::watchPorts(std::function<void()> changed) {
  std::lock_guard lock(watchMutex_);
  const int id = nextWatch_++;
  watches_[id] = std::move(changed);
  return std::make_unique<Watch>(*this, id);
}

void SimSerialSystem::tellWatches() {
  std::lock_guard lock(watchMutex_);
  // Callbacks run with watchMutex_ held, so they must not add or destroy a watch.
  for (const auto& [id, changed] : watches_) changed();
}

void SimSerialSystem::makeConsole(const std::string& name) {
  std::lock_guard lock(mutex_);
  ports_[canonical(name)].console = true;
}

bool SimSerialSystem::isSystemConsole(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = ports_.find(canonical(name));
  return it != ports_.end() && it->second.console;
}

// Call with mutex_ held. With Windows names, \\.\COM5 becomes COM5 before the alias lookup. One
// lookup is enough, because addAlias stores the first name even when given another alias.
std::string SimSerialSystem::canonical(const std::string& name) const {
  std::string port = windowsNames_ && name.rfind("\\\\.\\", 0) == 0 ? name.substr(4) : name;
  const auto alias = aliases_.find(port);
  return alias == aliases_.end() ? port : alias->second;
}

void SimSerialSystem::addAlias(const std::string& alias, const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    order_.push_back(alias);
    aliases_[alias] = canonical(name);
  }
  tellWatches();
}

void SimSerialSystem::setIdentity(const std::string& name, PortIdentity identity) {
  std::lock_guard lock(mutex_);
  ports_[canonical(name)].identity = std::move(identity);
}

std::vector<PortIdentity> SimSerialSystem::identifyPorts(
    const std::vector<std::string>& names) const {
  std::lock_guard lock(mutex_);
  std::vector<PortIdentity> identities;
  for (const std::string& name : names) {
    const std::string port = canonical(name);
    const auto entry = ports_.find(port);
    // A port without an identity gets an empty one, so the result matches `names` entry for entry.
    PortIdentity identity =
        entry != ports_.end() && entry->second.identity ? *entry->second.identity : PortIdentity{};
    identity.port = name;
    identity.device = port;
    identities.push_back(std::move(identity));
  }
  return identities;
}

SimLine* SimSerialSystem::line(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = ports_.find(canonical(name));
  return it == ports_.end() ? nullptr : it->second.line.get();
}

int SimSerialSystem::openCount(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = ports_.find(canonical(name));
  return it == ports_.end() ? 0 : it->second.opens;
}

bool SimSerialSystem::isOpen(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = ports_.find(canonical(name));
  return it != ports_.end() && it->second.open;
}

bool SimSerialSystem::listPorts(std::vector<std::string>& names) {
  std::lock_guard lock(mutex_);
  names.clear();
  if (listingFails_) return false;
  names = order_;
  return true;
}

PortHandle SimSerialSystem::open(const std::string& name, const StopRequest& /*stop*/,
                                 std::string* error) {
  std::lock_guard lock(mutex_);
  auto it = ports_.find(canonical(name));
  if (it == ports_.end() || !it->second.line) {
    if (error) *error = name + ": no such port";
    return nullptr;
  }
  // The flag belongs to the entry that all names of the port share, so opening one name blocks the
  // others.
  if (it->second.open) {
    if (error) *error = name + ": the port is in use by another program";
    return nullptr;
  }
  it->second.open = true;
  ++it->second.opens;
  return std::make_unique<SimPort>(*this, name, *it->second.line);
}

void SimSerialSystem::release(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = ports_.find(canonical(name));
  if (it != ports_.end()) it->second.open = false;
}

}  // namespace doraviz::sim
