#include "scripted_port.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace doraviz::fuzz {

namespace {

// One byte on the wire at 115200 baud, 10 bits.
constexpr std::chrono::nanoseconds kByteTime{86806};

// The caller promised `count` bytes at `buffer`: touching both ends lets AddressSanitizer check
// the promise without changing what a real port would leave there.
void CheckBuffer(const uint8_t* buffer, uint32_t count) {
  if (count == 0) return;
  volatile uint8_t first = buffer[0];
  volatile uint8_t last = buffer[count - 1];
  (void)first;
  (void)last;
}

}  // namespace

class ScriptedPort final : public Port {
 public:
  explicit ScriptedPort(ScriptedSerialSystem& system) : system_(system) { ++system_.openPorts_; }
  ~ScriptedPort() override { --system_.openPorts_; }

  bool setTimeouts(const Timeouts& timeouts) override {
    timeouts_ = timeouts;
    return true;
  }
  bool applyLinkSettings(const LinkSettings&) override { return true; }

  // Script byte: bit 0 fails the write, bit 1 cuts it short (a count byte follows).
  bool write(const uint8_t* data, uint32_t count, uint32_t& written) override {
    CheckBuffer(data, count);
    system_.sent_.append(reinterpret_cast<const char*>(data), count);
    const uint8_t how = system_.input_.byte();
    written = count;
    if (how & 2) written = std::min<uint32_t>(count, system_.input_.byte());
    system_.clock_.sleep(kByteTime * written);
    return (how & 1) == 0;
  }

  // Script byte, low two bits: 0 silence (the whole time-out), 1 some bytes (a count byte
  // follows), 2 as many as asked, 3 a failure after some bytes (a count byte follows). The bytes
  // come from the script too.
  bool read(uint8_t* buffer, uint32_t count, uint32_t& received) override {
    CheckBuffer(buffer, count);
    received = 0;
    const uint8_t how = system_.input_.byte() & 3;
    uint32_t wanted = 0;
    if (how == 1 || how == 3) wanted = std::min<uint32_t>(count, system_.input_.byte());
    if (how == 2) wanted = count;
    const std::string bytes = system_.input_.bytes(wanted);
    std::memcpy(buffer, bytes.data(), bytes.size());
    received = static_cast<uint32_t>(bytes.size());
    if (received == 0 && how != 3)
      system_.clock_.sleep(std::chrono::milliseconds(timeouts_.readTotalMs(count)));
    else
      system_.clock_.sleep(kByteTime * received +
                           std::chrono::milliseconds(timeouts_.readInterval));
    return how != 3;
  }

 private:
  ScriptedSerialSystem& system_;
  Timeouts timeouts_ = kDefaultTimeouts;
};

bool ScriptedSerialSystem::listPorts(std::vector<std::string>& names) {
  names = names_;
  return true;
}

// Script byte: 0x0F in its low bits refuses the open, as a port held by another program.
PortHandle ScriptedSerialSystem::open(const std::string& name, const StopRequest& /*stop*/,
                                      std::string* error) {
  if ((input_.byte() & 0x0F) == 0x0F) {
    if (error) *error = name + ": the port is in use by another program";
    return nullptr;
  }
  return std::make_unique<ScriptedPort>(*this);
}

}  // namespace doraviz::fuzz
