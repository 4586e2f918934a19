#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/every_board/board_ledger.h"
#include "core/every_board/every_board_operation.h"
#include "core/link/port_identity.h"
#include "core/receipt/batch_report.h"
#include "core/receipt/board_json.h"
#include "core/receipt/json_writer.h"
#include "core/status/status_query.h"

namespace doraviz {

// One listed port of a run on every board at once, as its object in the run's document tells it.
struct BoardEntry {
  PortIdentity identity;               // the port's name and what the system knows of it
  std::optional<StatusAnswer> status;  // once the board answered its status query
  BoardOutcome outcome = BoardOutcome::NoBoard;
  std::string message;  // the board's outcome line, or why the port held no board
  // The command's own members for this board (its records file, the table or image sent); none
  // when empty.
  std::function<void(JsonWriter&)> members;
};

// The counts of the run, as its summary line tells them.
struct EveryBoardCounts {
  size_t boards = 0;    // boards found
  size_t complete = 0;  // boards whose operation completed
  size_t unopened = 0;  // ports that could not be opened
  size_t skipped = 0;   // boards the operation left alone
  size_t unprobed = 0;  // ports whose probe a stop cut short
  std::string summary;  // the summary line
};

// The outcome word of a port that ended as `end` tells, and its message: the board's own, or what
// its port's end says ("cannot be opened: CAUSE", "not a board", where a stop found it).
BoardOutcome OutcomeOf(const BoardEnd& end);
std::string MessageOf(const BoardEnd& end, const EveryBoardWords& words);

// The counts of the run's result.
EveryBoardCounts CountsOf(const EveryBoardResult& result);

// Each listed port's object once `operation` has run and its ledger finished with `result`: the
// port's identity (`ports`, in the order of the run's list), its board's status, the outcome the
// run gave it, and the operation's own members for a board it was run on.
std::vector<BoardEntry> EveryBoardEntries(const std::vector<PortIdentity>& ports,
                                          const EveryBoardResult& result,
                                          const EveryBoardOperation& operation);

// The document of a run on every board at once: "command", the command's own members for the
// whole run (`runMembers`: the folder, the table or the image), "boards" (one object per listed
// port, in the order of the list), "summary" with the counts, and with a `stamp` the batch
// report's members after "command".
std::string EveryBoardDocument(const char* command, const std::vector<BoardEntry>& boards,
                               const EveryBoardCounts& counts,
                               const std::function<void(JsonWriter&)>& runMembers,
                               const ReportStamp* stamp = nullptr);

}  // namespace doraviz
