/*
 * Turns the finished result of a run on every board into one JSON text. Each port's end is first
 * reduced to an outcome and a message, then paired with the port's identity in a list of entries.
 * The document writer walks that list and closes with the run's counts. Members peculiar to an
 * operation come from callbacks that run only while the document is being written.
 */
#include "core/every_board/every_board_json.h"

namespace doraviz {

// Only an Ended port consults `complete`; for the others the kind alone decides. A skipped board
// reads as Failed here, though the summary counts it apart from the failed ones.
BoardOutcome OutcomeOf(const BoardEnd& end) {
  switch (end.kind) {
    case BoardEnd::Kind::NoBoard:
      return BoardOutcome::NoBoard;
    case BoardEnd::Kind::CannotOpen:
      return BoardOutcome::Unopened;
    case BoardEnd::Kind::Unprobed:
    case BoardEnd::Kind::Stopped:
      return BoardOutcome::Stopped;
    case BoardEnd::Kind::Skipped:
      return BoardOutcome::Failed;
    case BoardEnd::Kind::Ended:
      break;
  }
  return end.complete ? BoardOutcome::Ok : BoardOutcome::Failed;
}

std::string MessageOf(const BoardEnd& end, const EveryBoardWords& words) {
  switch (end.kind) {
    case BoardEnd::Kind::NoBoard:
    case BoardEnd::Kind::CannotOpen:
    case BoardEnd::Kind::Unprobed:
      return end.where;
    case BoardEnd::Kind::Skipped:
      return end.message.empty() ? words.failureCaption + ": " + end.where : end.message;
    case BoardEnd::Kind::Stopped:
      // As the board's line says it: where the stop found it, and what it kept.
      return words.failureCaption + ": " + end.where + end.kept;
    case BoardEnd::Kind::Ended:
      break;
  }
  return end.message;
}

EveryBoardCounts CountsOf(const EveryBoardResult& result) {
  return {result.boards,  result.complete, result.unopened,
          result.skipped, result.unprobed, result.summary};
}

// The entries keep a reference to `operation`, so it must outlive them until the document is
// written.
std::vector<BoardEntry> EveryBoardEntries(const std::vector<PortIdentity>& ports,
                                          const EveryBoardResult& result,
                                          const EveryBoardOperation& operation) {
  std::vector<BoardEntry> entries;
  // Ports and ends are matched by index; the shorter list sets how many entries come out.
  for (size_t i = 0; i < ports.size() && i < result.ports.size(); ++i) {
    const BoardEnd& end = result.ports[i];
    BoardEntry entry;
    entry.identity = ports[i];
    entry.status = end.record.status;
    entry.outcome = OutcomeOf(end);
    entry.message = MessageOf(end, operation.words());
    // Without a callback, a board the operation never ran on gets no operation members.
    if (end.worked)
      entry.members = [&operation, i](JsonWriter& json) { operation.writeBoardMembers(i, json); };
    entries.push_back(std::move(entry));
  }
  return entries;
}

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
  // Failed is what remains of the boards found: 5 boards, 3 complete and 1 skipped give 1. Found
  // boards that a stop cut short are in it too. The comparison keeps the subtraction from going
  // below zero.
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
