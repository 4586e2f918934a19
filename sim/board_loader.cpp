#include <cstring>
#include <numeric>

#include "core/protocol/board_commands.h"
#include "sim/board_model.h"

namespace doraviz::sim {

namespace {

// The board's loader, from the download command to the burn. It answers the download command,
// waits for the trigger (16 bytes, each with bit 7 set), prompts with '#', takes the load command,
// asks for the size, takes exactly that many image bytes, prompts again and burns on the burn
// command: only an image of the announced length, not empty, whose 8-bit sum is 0, so a damaged
// transfer never replaces the running firmware. Any byte it does not expect ends the session
// quietly.
class Loader final : public BoardSession {
 public:
  explicit Loader(BoardModel& board) : board_(board) {}

  bool receive(uint8_t byte, BoardOutput& out) override {
    const BoardConfig& config = board_.config();
    BoardState& state = board_.state();
    switch (step_) {
      case Step::kTrigger: {
        const auto expected = static_cast<uint8_t>(board::kDownloadTrigger[taken_] | 0x80);
        if (byte != expected) return false;
        if (++taken_ < board::kDownloadTrigger.size()) return true;
        state.loaderEntered = true;
        out.send(config.loaderPrompt);
        return next(Step::kLoadCommand);
      }
      case Step::kLoadCommand:
        if (byte != board::kLoadCommand[taken_]) return false;
        if (++taken_ < sizeof board::kLoadCommand) return true;
        out.send(config.sizePrompt);
        return next(Step::kSize);
      case Step::kSize:
        sizeBytes_[taken_] = byte;
        if (++taken_ < 2) return true;
        state.announcedImageSize = sizeBytes_[0] | sizeBytes_[1] << 8;
        state.image.clear();
        // The acknowledge: "OK", the size as it came, CR LF.
        out.send(std::string("OK") + static_cast<char>(sizeBytes_[0]) +
                 static_cast<char>(sizeBytes_[1]) + "\r\n");
        if (state.announcedImageSize == 0) {
          out.send(config.loaderPrompt);
          return next(Step::kBurnCommand);
        }
        return next(Step::kImage);
      case Step::kImage:
        state.image.push_back(byte);
        if (config.hangUpAfterImageBytes && state.image.size() >= *config.hangUpAfterImageBytes) {
          out.hangUp();
          return false;
        }
        if (state.image.size() < static_cast<size_t>(state.announcedImageSize)) return true;
        out.send(config.loaderPrompt);
        return next(Step::kBurnCommand);
      case Step::kBurnCommand:
        if (byte != board::kBurnCommand[taken_]) return false;
        if (++taken_ < sizeof board::kBurnCommand) return true;
        burn(out.moment());
        return false;
    }
    return false;
  }

 private:
  enum class Step { kTrigger, kLoadCommand, kSize, kImage, kBurnCommand };

  bool next(Step step) {
    step_ = step;
    taken_ = 0;
    return true;
  }

  // A burn restarts the board whatever it burned: it is off the line for its boot time.
  void burn(std::chrono::nanoseconds at) {
    BoardState& state = board_.state();
    const BoardConfig& config = board_.config();
    ++state.burnCount;
    if (config.bootTime.count() > 0) state.bootsUntil = at + config.bootTime;
    if (config.afterBurn == BoardConfig::AfterBurn::kNeverBack) state.neverBack = true;
    const auto sum = std::accumulate(state.image.begin(), state.image.end(), uint8_t{0},
                                     [](uint8_t a, uint8_t b) { return uint8_t(a + b); });
    if (state.image.empty() ||
        state.image.size() != static_cast<size_t>(state.announcedImageSize) || sum != 0) {
      ++state.refusedBurns;
      return;
    }
    // A board that does not take the image boots its old firmware, as if nothing had come.
    if (config.afterBurn == BoardConfig::AfterBurn::kOldFirmware) return;
    state.burned = true;
    state.versionCode = config.versionAfterBurn;
  }

  BoardModel& board_;
  Step step_ = Step::kTrigger;
  size_t taken_ = 0;
  uint8_t sizeBytes_[2] = {};
};

}  // namespace

// "%h,1,<baud>#": the board answers and waits for the trigger.
std::unique_ptr<BoardSession> StartLoader(BoardModel& board, const std::string& command,
                                          BoardOutput& out) {
  if (!command.starts_with(board::kLoaderCommandStart)) return nullptr;
  out.send(board.config().loaderReply);
  return std::make_unique<Loader>(board);
}

}  // namespace doraviz::sim
