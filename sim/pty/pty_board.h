#pragma once

#include <signal.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <string>

#include "sim/board_model.h"
#include "sim/pty/paced_line.h"

namespace doraviz::sim {

// One board on a pseudo-terminal, in real time. The host opens the pty's other end as its serial
// port. The host's bytes reach the model when their ten bits would have crossed the wire; what the
// model sends goes out at 115200 baud, since a pty itself delivers at once.
class PtyBoard {
 public:
  explicit PtyBoard(BoardModel& model) : model_(model) {}
  ~PtyBoard();
  PtyBoard(const PtyBoard&) = delete;
  PtyBoard& operator=(const PtyBoard&) = delete;

  // Opens the pseudo-terminal, raw before anything crosses it. False with the reason in `error`.
  bool open(std::string* error);
  // The device the host opens (/dev/pts/N).
  const std::string& devicePath() const { return devicePath_; }
  // Bytes the board sent while no host had the port open: lost on the line.
  size_t lostBytes() const { return lostBytes_; }

  enum class End { Stopped, HungUp, Failed };

  // Serves the host until `stop` is set (by a signal that `waitMask` lets through while waiting)
  // or the board hangs up, which closes the pty so that the host's reads fail.
  End run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask);

 private:
  using Nanos = std::chrono::nanoseconds;

  void receive(Nanos now);   // reads what the host wrote
  void deliver(Nanos now);   // hands due host bytes to the model
  void transmit(Nanos now);  // writes the board's due bytes
  void checkHost();          // is the pty open on the host's side?

  BoardModel& model_;
  PacedLine line_;
  int master_ = -1;
  std::string devicePath_;
  std::deque<std::pair<Nanos, uint8_t>> fromHost_;  // with the moment each has crossed the wire
  Nanos hostLineFreeAt_{0};  // when the last host byte taken in has crossed the wire
  bool hostAbsent_ = false;  // nobody has the port open: what the board sends is lost
  bool blocked_ = false;     // the host stopped reading and the pty is full
  size_t lostBytes_ = 0;
};

}  // namespace doraviz::sim
