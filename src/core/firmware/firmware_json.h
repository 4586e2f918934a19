#pragma once

#include <string>

#include "core/firmware/firmware_check.h"
#include "core/firmware/firmware_update.h"
#include "core/receipt/json_writer.h"

namespace doraviz {

// The members of a firmware image: "image" (its path as given), then "image_bytes",
// "image_sha256" and "checksum_ok" (its 8-bit sum is 0), each null when it was not read.
void WriteFirmwareImageMembers(JsonWriter& json, const std::string& path,
                               const FirmwareImage* image);

// The version check after a firmware update: "version_check", null when none was made (left out,
// or the update did not get as far as the burn command), else an object with its "outcome"
// ("new-version", "same-version", "no-answer", "unknown-before", "stopped"), "version_before" and
// "version_after" (the numbers the board sends, null when not known), "queries" and "waited_ms".
void WriteFirmwareCheckMembers(JsonWriter& json, const FirmwareCheck* check);

}  // namespace doraviz
