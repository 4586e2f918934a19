#include "core/protocol/board_commands.h"
#include "sim/board_model.h"

namespace doraviz::sim {

// The header ("c#"): three bytes, the header text, '#', and an optional trailing byte.
void AnswerHeader(BoardModel& board, BoardOutput& out) {
  const BoardConfig& config = board.config();
  out.send(config.headerPrefix);
  if (config.headerTextPause.count() > 0) out.pause(config.headerTextPause);
  out.send(config.header + "#" + config.headerSuffix);
}

// The records ("d#"): "%d:", then every record followed by CR LF, so that a record number follows
// each CR; then silence. The text goes out record by record, or in bursts with quiet between.
void AnswerRecords(BoardModel& board, BoardOutput& out) {
  const BoardConfig& config = board.config();
  out.send(board::kReplyAck);
  const size_t burst = config.recordBurstBytes;
  std::string pending;
  for (const std::string& record : config.records) {
    pending += record;
    pending += "\r\n";
    if (burst == 0) {
      out.send(pending);
      pending.clear();
      continue;
    }
    size_t sent = 0;
    for (; pending.size() - sent >= burst; sent += burst) {
      out.send(std::string_view(pending).substr(sent, burst));
      out.pause(config.recordBurstPause);
    }
    pending.erase(0, sent);
  }
  if (!pending.empty()) out.send(pending);
}

}  // namespace doraviz::sim
