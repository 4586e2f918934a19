#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/every_board/every_board_words.h"
#include "core/link/environment.h"
#include "core/link/run_at_once.h"
#include "core/probe/probe_boards.h"
#include "core/status/status_query.h"

namespace doraviz {

// What every operation on all boards at once tells its caller on the way. Each call comes from
// the worker of that port, so several come at the same time; an implementation keeps each port's
// things apart or locks what they share.
class BoardsObserver {
 public:
  virtual ~BoardsObserver() = default;

  // The probe of port `index` has ended.
  virtual void probed(size_t index, const PortProbe& probe) = 0;
  // The status exchange with the board on port `index` has ended; `answer` is empty when it did
  // not get as far as the read, with the reason in `error`.
  virtual void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                           const std::string& error) = 0;
  // The board on port `index` answered its status, but the operation leaves it alone: `why` ("its
  // status reply was not understood").
  virtual void skipped(size_t /*index*/, const std::string& /*why*/) {}
};

// What became of one listed port: its probe, then where a board answered its status, then the
// result of the operation run on it.
template <typename Result>
struct BoardAtOnce {
  PortProbe probe;
  std::optional<StatusAnswer> status;  // once a board was found and its status exchange ended
  std::string statusError;             // why the status exchange did not get as far as the read
  std::optional<Result> result;        // once the operation was run on the board
  std::string skipped;                 // why the operation left a board that answered alone
  // A stop had been asked for when this port's worker ended: where the board's work ended short,
  // the stop ended it (a status exchange or an operation cut off fails as on a lost link), and
  // how far it got is what the fields above hold.
  bool stopped = false;
};

// How far the worker of each port of `boards` got, in their order.
template <typename Result>
std::vector<PortEnd> PortEnds(const std::vector<BoardAtOnce<Result>>& boards) {
  std::vector<PortEnd> ends;
  ends.reserve(boards.size());
  for (const BoardAtOnce<Result>& board : boards)
    ends.push_back({board.probe, board.status || !board.statusError.empty(),
                    board.status.has_value(), board.result.has_value(), board.stopped,
                    board.skipped});
  return ends;
}

// The first steps on port `index` of every board at once: the probe of Find Boards (ProbePort)
// and, where a board answered, the status exchange (AskBoardStatus), each told to `observer`, with
// the environment's stop looked at after each. The operation comes next where `status` holds an
// answer and no stop came (`stopped`).
template <typename Result>
BoardAtOnce<Result> ProbeAndAskStatus(Environment& env, const std::string& port, size_t index,
                                      BoardsObserver& observer) {
  BoardAtOnce<Result> board;
  board.probe = ProbePort(env, port);
  observer.probed(index, board.probe);
  if (board.probe.outcome != ProbeOutcome::Found) return board;
  if ((board.stopped = env.stop.requested())) return board;
  board.status = AskBoardStatus(env, board.probe.openedName, &board.statusError);
  observer.statusEnded(index, board.status, board.statusError);
  board.stopped = env.stop.requested();
  return board;
}

// Every board on `ports`, at the same time: one worker per port runs the probe of Find Boards
// (ProbePort), then, where a board answered, the status exchange (AskBoardStatus) and, when that
// got an answer, `operation(index, board, status)` with the name the board's port opened under.
// No port waits for another. The environment's stop, requested between two steps, ends that
// port's worker there (and cuts short the step under way, whose port fails), and every board's
// worker notes whether a stop had come when it ended (`stopped`). Returns when
// every worker has ended, with what became of each port in the order of `ports`. `operation` runs
// on several workers at once: what it reaches must be its port's own or safe to share.
template <typename Operation>
auto OnEveryBoardAtOnce(Environment& env, const std::vector<std::string>& ports,
                        BoardsObserver& observer, const Operation& operation)
    -> std::vector<BoardAtOnce<
        std::invoke_result_t<const Operation&, size_t, const std::string&, const StatusAnswer&>>> {
  using Result =
      std::invoke_result_t<const Operation&, size_t, const std::string&, const StatusAnswer&>;
  return RunAtOnce(ports.size(), [&](size_t i) {
    BoardAtOnce<Result> port = ProbeAndAskStatus<Result>(env, ports[i], i, observer);
    if (port.stopped || !port.status) return port;
    port.result.emplace(operation(i, port.probe.openedName, *port.status));
    port.stopped = env.stop.requested();
    return port;
  });
}

}  // namespace doraviz
