#include "board_model.h"

namespace doraviz::sim {

// The header ("c#"): three bytes, the header text, '#', and an optional trailing byte.
void AnswerHeader(BoardModel& board, BoardOutput& out) {
  const BoardConfig& config = board.config();
  out.send(config.headerPrefix + config.header + "#" + config.headerSuffix);
}

// The records ("d#"): "%d:", then every record followed by CR LF, so that a record number follows
// each CR; then silence.
void AnswerRecords(BoardModel& board, BoardOutput& out) {
  std::string text = "%d:";
  for (const std::string& record : board.config().records) text += record + "\r\n";
  out.send(text);
}

}  // namespace doraviz::sim
