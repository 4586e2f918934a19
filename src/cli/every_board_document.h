#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json_output.h"
#include "core/every_board/board_ledger.h"
#include "core/every_board/every_board_json.h"
#include "core/every_board/every_board_operation.h"
#include "core/link/port_identity.h"
#include "core/receipt/batch_report.h"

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

  // Once `operation` has run on `ports` with `result` and the exit code `code`: the document of
  // each port and the run's members as the operation writes them.
  int end(int code, const std::vector<PortIdentity>& ports, const EveryBoardResult& result,
          const EveryBoardOperation& operation);

  // A run that ended before any board was worked (no port listed, a file that cannot be read):
  // the document with no board, and `message` as its summary.
  int endEarly(int code, const std::string& message,
               const std::function<void(JsonWriter&)>& runMembers);
  int endEarly(int code, const std::string& message, const EveryBoardOperation& operation);

 private:
  const char* command_;
  std::string reportPath_;
  ReportStamp stamp_;
};

}  // namespace doraviz::cli
