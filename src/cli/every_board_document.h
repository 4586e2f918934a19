#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/all_boards_run.h"
#include "cli/command.h"
#include "cli/json_output.h"
#include "core/every_board/each_board_at_once.h"
#include "core/link/port_identity.h"
#include "core/receipt/batch_report.h"
#include "core/every_board/every_board_json.h"

namespace doraviz::cli {

// The option of the commands on every board that writes the run's document, with the report's
// stamp, into a file.
inline constexpr char kReportOption[] = "--report";

// What a command on every board needs for its document (--json) and its report (--report FILE):
// the report's path and the stamp taken when the run began.
class RunDocument {
 public:
  // `reportPath` empty: no report.
  RunDocument(const char* command, std::string reportPath);

  bool wanted() const { return JsonWanted() || !reportPath_.empty(); }

  // Once the run has ended with the exit code `code`: the document on stdout under --json, and in
  // the report file. Returns the exit code, a failure when the report could not be written.
  int end(int code, const std::vector<BoardEntry>& boards, const EveryBoardCounts& counts,
          const std::function<void(JsonWriter&)>& runMembers);

  // A run that ended before any board was worked (no port listed, a file that cannot be read):
  // the document with no board, and `message` as its summary.
  int endEarly(int code, const std::string& message,
               const std::function<void(JsonWriter&)>& runMembers);

 private:
  const char* command_;
  std::string reportPath_;
  ReportStamp stamp_;
};

// Each listed port's object: its identity, its status, the outcome the run gave it, and the
// command's own members (`members(index, json)`, for the ports where a board was worked).
template <typename Result>
std::vector<BoardEntry> BoardEntries(const std::vector<PortIdentity>& ports,
                                     const std::vector<BoardAtOnce<Result>>& boards,
                                     AllBoardsRun& run,
                                     const std::function<void(size_t, JsonWriter&)>& members) {
  std::vector<BoardEntry> entries;
  for (size_t i = 0; i < ports.size() && i < boards.size(); ++i) {
    BoardEntry entry;
    entry.identity = ports[i];
    entry.status = boards[i].status;
    if (i < run.result().ports.size()) {
      entry.outcome = OutcomeOf(run.result().ports[i]);
      entry.message = MessageOf(run.result().ports[i], run.ledger().words());
    }
    if (members && boards[i].result)
      entry.members = [members, i](JsonWriter& json) { members(i, json); };
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace doraviz::cli
