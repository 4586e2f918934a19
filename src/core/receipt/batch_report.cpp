/*
 * Supplies what surrounds the boards' results in a batch report: the run's stamp, its JSON members
 * and the writing of the finished text. The stamp is taken when the run starts, and the caller
 * must update `ended` before WriteReportMembers writes it.
 */
#include "core/receipt/batch_report.h"

#include <cstdio>

#include "core/platform/file_paths.h"
#include "core/platform/host_name.h"

namespace doraviz {

ReportStamp StartReportStamp(const std::string& version) {
  ReportStamp stamp;
  stamp.started = std::time(nullptr);
  // Until the caller sets the end, the run reads as having taken no time.
  stamp.ended = stamp.started;
  stamp.host = HostName();
  stamp.version = version;
  return stamp;
}

std::string UtcTimeText(std::time_t when) {
  const std::tm utc = UtcTime(when);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

void WriteReportMembers(JsonWriter& json, const ReportStamp& stamp) {
  json.member("started", UtcTimeText(stamp.started))
      .member("ended", UtcTimeText(stamp.ended))
      .member("host", stamp.host)
      .member("doraviz_version", stamp.version);
}

bool WriteReportFile(const std::string& path, const std::string& text, std::string* why) {
  std::FILE* file = CreateFileForWriting(path, why);
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closes even after a short write, so the handle is released; buffered bytes may reach the disk
  // only here, so a failed close counts as a failed write.
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  if (why) *why = "the report could not be written whole";
  return false;
}

}  // namespace doraviz
