/*
 * Writes the JSON members that tell where an upload's records ended up, measuring the file that
 * holds them at the moment of the call.
 */
#include "core/retrieval/records_json.h"

#include "core/receipt/sha256.h"

namespace doraviz {

void WriteRecordsFileMembers(JsonWriter& json, const std::string& path, bool written,
                             const std::string& partialPath, int32_t recordsReceived) {
  json.member("file", path);
  json.key("partial_file");
  if (partialPath.empty())
    json.null();
  else
    json.string(partialPath);
  uint64_t size = 0;
  // A partial file takes precedence over `written`. With neither, nothing is hashed and both
  // "bytes" and "sha256" become null, so the 0 preset in `size` is not reported as a length.
  const std::optional<std::string> digest = !partialPath.empty() ? FileSha256Hex(partialPath, &size)
                                            : written            ? FileSha256Hex(path, &size)
                                                                 : std::optional<std::string>();
  json.key("bytes");
  if (digest)
    json.number(static_cast<int64_t>(size));
  else
    json.null();
  json.key("sha256");
  if (digest)
    json.string(*digest);
  else
    json.null();
  json.member("records_received", recordsReceived);
}

}  // namespace doraviz
