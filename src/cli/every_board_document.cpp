/*
 * Builds the JSON document of a run over many boards and delivers it to stdout under --json, to
 * the report file, or to both. The constructor takes the start stamp, so the object has to exist
 * before the work begins. The other endings all funnel into the first end(), which writes stdout
 * before it touches the file, so a report that cannot be written does not cost the reader of
 * stdout the document.
 */
#include "cli/every_board_document.h"

#include <cstdio>

#include "cli/json_output.h"
#include "doraviz_version.h"

namespace doraviz::cli {

RunDocument::RunDocument(const char* command, std::string reportPath)
    : command_(command),
      reportPath_(std::move(reportPath)),
      stamp_(StartReportStamp(DORAVIZ_VERSION)) {}

int RunDocument::end(int code, const std::vector<BoardEntry>& boards,
                     const EveryBoardCounts& counts,
                     const std::function<void(JsonWriter&)>& runMembers) {
  if (JsonWanted()) {
    const std::string text = doraviz::EveryBoardDocument(command_, boards, counts, runMembers);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  if (reportPath_.empty()) return code;
  stamp_.ended = std::time(nullptr);
  // Built anew because the file's document carries the stamp; with --json as well, runMembers runs
  // twice and has to write the same members each time.
  const std::string report =
      doraviz::EveryBoardDocument(command_, boards, counts, runMembers, &stamp_);
  std::string why;
  if (WriteReportFile(reportPath_, report, &why)) return code;
  std::fprintf(stderr, "%s: the report cannot be written: %s\n", reportPath_.c_str(), why.c_str());
  // A run that already failed keeps its own code.
  return code == kSuccess ? kFailure : code;
}

int RunDocument::end(int code, const std::vector<PortIdentity>& ports,
                     const EveryBoardResult& result, const EveryBoardOperation& operation) {
  // Spares building the entries when neither output was asked for.
  if (!wanted()) return code;
  return end(code, EveryBoardEntries(ports, result, operation), CountsOf(result),
             [&operation](JsonWriter& json) { operation.writeRunMembers(json); });
}

int RunDocument::endEarly(int code, const std::string& message,
                          const EveryBoardOperation& operation) {
  return endEarly(code, message,
                  [&operation](JsonWriter& json) { operation.writeRunMembers(json); });
}

int RunDocument::endEarly(int code, const std::string& message,
                          const std::function<void(JsonWriter&)>& runMembers) {
  EveryBoardCounts counts;
  counts.summary = message;
  return end(code, {}, counts, runMembers);
}

}  // namespace doraviz::cli
