/*
 * Builds the JSON document for a run over several boards: the command, the optional stamp and run
 * members, an array with one object for each board, then the summary counts. The callbacks write
 * into the same writer while an object is open, so they must add keyed members and close whatever
 * they open.
 */
#include "core/report/every_board_json.h"

namespace doraviz {

std::string EveryBoardDocument(const char* command, const std::vector<BoardEntry>& boards,
                               const EveryBoardCounts& counts,
                               const std::function<void(JsonWriter&)>& runMembers,
                               const ReportStamp* stamp) {
  JsonWriter json;
  json.beginObject().member("command", command);
  if (stamp) WriteReportMembers(json, *stamp);
  if (runMembers) runMembers(json);
  json.key("boards").beginArray();
  for (const BoardEntry& board : boards) {
    json.beginObject();
    WriteBoardMembers(json, board.identity.port, &board.identity, board.status);
    WriteOutcomeMembers(json, board.outcome, board.message);
    if (board.members) board.members(json);
    json.endObject();
  }
  json.endArray();
  // Failed is what the other two counts leave: 5 boards with 3 complete and 1 skipped give 1, and
  // 0 when those two reach the total.
  json.key("summary")
      .beginObject()
      .member("boards", static_cast<int64_t>(counts.boards))
      .member("complete", static_cast<int64_t>(counts.complete))
      .member("failed", static_cast<int64_t>(counts.boards > counts.complete + counts.skipped
                                                 ? counts.boards - counts.complete - counts.skipped
                                                 : 0))
      .member("skipped", static_cast<int64_t>(counts.skipped))
      .member("unopened", static_cast<int64_t>(counts.unopened))
      .member("unprobed", static_cast<int64_t>(counts.unprobed))
      .member("text", counts.summary)
      .endObject();
  return json.endObject().text();
}

}  // namespace doraviz
