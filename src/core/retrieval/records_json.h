#pragma once

#include <cstdint>
#include <string>

#include "core/receipt/json_writer.h"

namespace doraviz {

// The members of an upload's records file: "file" (the path given), "partial_file" (where the
// records received are kept when they are not all there and the file was left as it was; null
// otherwise), "bytes" and "sha256" (of the file that holds the records, as it is now; null when the
// upload kept none), "records_received".
void WriteRecordsFileMembers(JsonWriter& json, const std::string& path, bool written,
                             const std::string& partialPath, int32_t recordsReceived);

}  // namespace doraviz
