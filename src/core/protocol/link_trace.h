#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/link/clock.h"
#include "core/link/port.h"

namespace doraviz {

// The link log: the text in which the firmware update traces every read and write on its port.
// Lines end with "\r\n"; the log is only ever appended to. Text is UTF-8.
//
// The window implements it by appending on its UI thread and waiting until that is done, so an
// entry stands in the log when the traced operation returns. Each entry costs what it adds: an
// implementation must never copy the whole log to add one.
class LinkLog {
 public:
  virtual ~LinkLog() = default;
  virtual void append(std::string_view entry) = 0;
  // The entry of a text-mode receive: `head` ("(T ms)<<(N bytes): "), the board's `bytes` each as
  // the character of the same code, and "\r\n". Kept as they came (a trace file holds what the
  // board sent); a log shown to a person overrides it to write them out as ShownBoardText does, so
  // that a reply holding a line break cannot pass for an entry of its own.
  virtual void appendReceived(std::string_view head, std::string_view bytes);
};

// A link log that only collects its text, for tests and benchmarks.
class LinkLogText final : public LinkLog {
 public:
  void append(std::string_view entry) override { text_.append(entry); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Appends "%02x " for each byte, a line break after each byte whose index is a non-zero multiple
// of 16 (so the first line holds 17 bytes, each later one 16), and one more line break at the end.
void AppendHexDump(std::string& text, const uint8_t* data, uint32_t count);

// Where traced input/output goes: the log that takes the entries and the clock that stamps them,
// each with the milliseconds since the trace's own start. Traces made at different moments, even
// running at the same time, each count from their own start.
class LinkTrace {
 public:
  // A trace that starts now.
  LinkTrace(Clock& clock, LinkLog& log) : LinkTrace(clock, log, clock.tickCount()) {}
  // A trace whose stamps count from `startTick`, a tick count of `clock`.
  LinkTrace(Clock& clock, LinkLog& log, uint32_t startTick)
      : clock_(clock), log_(log), startTick_(startTick) {}

  Clock& clock() const { return clock_; }
  LinkLog& log() const { return log_; }
  uint32_t startTick() const { return startTick_; }

 private:
  Clock& clock_;
  LinkLog& log_;
  uint32_t startTick_;
};

// One blocking write of `count` bytes, traced as "(T ms)>>" and the bytes: as a hex dump in hex
// mode, as text up to the first NUL in text mode. A failed write adds "(previous send failed)".
// Returns the write's own result.
bool SendTraced(const LinkTrace& trace, Port& port, const uint8_t* data, uint32_t count,
                uint32_t& written, bool hex);

// One blocking read of up to `count` bytes, traced as "(T ms)<<(N bytes): " and the bytes, or
// "(previous receive failed)". In text mode a NUL is stored at buffer[N], so the buffer must hold
// count + 1 bytes; in hex mode count bytes suffice. Returns the read's own result.
bool ReceiveTraced(const LinkTrace& trace, Port& port, uint8_t* buffer, uint32_t count,
                   uint32_t& received, bool hex);

}  // namespace doraviz
