#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/board_config.h"
#include "sim/board_output.h"

namespace doraviz::sim {

// What the board has taken in, for tests to compare.
struct BoardState {
  std::vector<uint8_t> received;      // every byte the host sent, in order
  int32_t versionCode = 0;            // the running firmware's version (changes after a burn)
  int gCount = 0;                     // how many "g" bytes came
  std::vector<std::string> commands;  // every command recognised at the prompt, in order

  // The species table: the lines received after the count, without their LF.
  std::vector<std::string> speciesLines;
  int speciesCount = -1;         // the count the host announced, -1 before one came
  bool speciesComplete = false;  // every announced line came

  // The firmware loader.
  bool loaderEntered = false;       // the trigger matched
  std::vector<uint8_t> image;       // the image bytes received
  int32_t announcedImageSize = -1;  // the size the host sent, -1 before one came
  bool burned = false;              // a sound image was burned (the version changed)
  int burnCount = 0;                // burn commands taken, sound image or not
  int refusedBurns = 0;             // burn commands refused: short image or a sum that is not 0
  // After a burn the board restarts: it takes no byte until this moment of its line's clock.
  std::optional<std::chrono::nanoseconds> bootsUntil;
  bool neverBack = false;  // it burned and never came back on the line
};

// A multi-byte exchange (species download, firmware loader) that takes the board's input until it
// ends.
class BoardSession {
 public:
  virtual ~BoardSession() = default;
  // One byte from the host. Returns false once the exchange is over and the board is back at its
  // command prompt.
  virtual bool receive(uint8_t byte, BoardOutput& out) = 0;
};

// The board, written from its side of the command set. It takes the host's bytes one at a time and
// answers through a BoardOutput; the in-memory port and the pty runner carry those bytes.
class BoardModel {
 public:
  explicit BoardModel(BoardConfig config = {});

  void receive(uint8_t byte, BoardOutput& out);

  BoardConfig& config() { return config_; }
  const BoardConfig& config() const { return config_; }
  BoardState& state() { return state_; }
  const BoardState& state() const { return state_; }

  // The status reply as the board sends it, in plain or framed form.
  std::string statusReply() const;

  // Applies the fault settings for `command`: false when the board stays silent, true when the
  // caller must answer. A raw reply configured for the command is sent here and counts as silence
  // for the caller. The reply delay is put on the line before any answer.
  bool beginAnswer(const std::string& command, BoardOutput& out);

 private:
  void runCommand(const std::string& command, BoardOutput& out);

  BoardConfig config_;
  BoardState state_;
  std::string pending_;
  std::unique_ptr<BoardSession> session_;
  size_t bytesSent_ = 0;
  bool hungUp_ = false;
};

// Each command family lives in a file of its own.
void AnswerHeader(BoardModel& board, BoardOutput& out);                                   // "c#"
void AnswerRecords(BoardModel& board, BoardOutput& out);                                  // "d#"
std::unique_ptr<BoardSession> StartSpeciesDownload(BoardModel& board, BoardOutput& out);  // "f"
std::unique_ptr<BoardSession> StartLoader(BoardModel& board, const std::string& command,
                                          BoardOutput& out);  // "%h,1,<baud>#"

}  // namespace doraviz::sim
