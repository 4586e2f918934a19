#pragma once

#include <ctime>
#include <string>

#include "core/receipt/json_writer.h"

namespace doraviz {

// What a batch report adds to the document of a run on every board: when it started and ended
// (UTC), on which computer, by which version of Doraviz.
struct ReportStamp {
  std::time_t started = 0;
  std::time_t ended = 0;
  std::string host;
  std::string version;  // Doraviz's own version
};

// The stamp of a run that starts now, on this computer; `ended` is set when it ends.
ReportStamp StartReportStamp(const std::string& version);

// `when` as "2027-01-03T15:40:12Z".
std::string UtcTimeText(std::time_t when);

// The report's members: "started", "ended", "host", "doraviz_version".
void WriteReportMembers(JsonWriter& json, const ReportStamp& stamp);

// Writes `text` into the file at `path` (UTF-8), replacing it; false with the cause in `why` when
// it cannot be written whole.
bool WriteReportFile(const std::string& path, const std::string& text, std::string* why);

}  // namespace doraviz
