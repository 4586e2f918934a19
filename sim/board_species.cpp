#include <algorithm>
#include <cstdlib>

#include "sim/board_model.h"

namespace doraviz::sim {

namespace {

// The species download from the board's side: after "f" come the format version, the count and
// the entry lines, each ending with LF. The board answers "f" and every line with its handshake
// and keeps the lines after the count as its new table.
class SpeciesSession final : public BoardSession {
 public:
  explicit SpeciesSession(BoardModel& board) : board_(board) {}

  // The answer to "f" itself; its reply delay has already passed.
  void start(BoardOutput& out) {
    BoardState& state = board_.state();
    state.speciesLines.clear();
    state.speciesCount = -1;
    state.speciesComplete = false;
    handshake(out, false);
  }

  bool receive(uint8_t byte, BoardOutput& out) override {
    if (byte != '\n') {
      line_.push_back(static_cast<char>(byte));
      return true;
    }
    std::string line;
    line.swap(line_);
    BoardState& state = board_.state();
    if (!versionSeen_) {
      versionSeen_ = true;  // the format version; this board knows only 1 and takes any
    } else if (state.speciesCount < 0) {
      state.speciesCount = std::max(0, std::atoi(line.c_str()));
    } else {
      state.speciesLines.push_back(std::move(line));
    }
    handshake(out, true);
    if (state.speciesCount < 0) return true;
    state.speciesComplete = state.speciesLines.size() == static_cast<size_t>(state.speciesCount);
    return !state.speciesComplete;
  }

 private:
  void handshake(BoardOutput& out, bool delayFirst) {
    const BoardConfig& config = board_.config();
    if (config.speciesHandshakeLimit && handshakes_ >= *config.speciesHandshakeLimit) return;
    ++handshakes_;
    if (delayFirst && config.replyDelay.count() > 0) out.pause(config.replyDelay);
    out.send(config.speciesHandshake);
  }

  BoardModel& board_;
  std::string line_;
  bool versionSeen_ = false;
  int handshakes_ = 0;
};

}  // namespace

std::unique_ptr<BoardSession> StartSpeciesDownload(BoardModel& board, BoardOutput& out) {
  auto session = std::make_unique<SpeciesSession>(board);
  session->start(out);
  return session;
}

}  // namespace doraviz::sim
