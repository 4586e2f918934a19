#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/firmware/firmware_check.h"
#include "core/firmware/firmware_update.h"
#include "core/link/port_identity.h"
#include "core/receipt/json_writer.h"
#include "core/species/shortcut_file.h"
#include "core/status/status_query.h"

namespace doraviz {

// What became of one board's operation, in the one word of its JSON object.
enum class BoardOutcome {
  Ok,        // "ok": the operation succeeded
  Failed,    // "failed": it failed on the board, its link or a file
  Stopped,   // "stopped": a stop signal or the Stop button cut it short
  Unopened,  // "unopened": the port could not be opened (gone, or held by another program)
  NoBoard,   // "no-board": the port opened but no board answered
};

const char* BoardOutcomeWord(BoardOutcome outcome);

// The members every board's object starts with: "port", "adapter" (what the system knows of the
// port's USB adapter and device, or null when it knows nothing but the name), then from the
// board's status reply "type" (its bytes as Windows-1252), "version" (the number the board sends,
// 104 for "1.4"), "records" and "capacity"; each null when no reply was understood.
void WriteBoardMembers(JsonWriter& json, const std::string& port, const PortIdentity* identity,
                       const std::optional<StatusAnswer>& status);

// The "adapter" member alone: an object, or null when nothing but the port's name is known.
void WriteAdapterMember(JsonWriter& json, const PortIdentity* identity);

// "outcome" and "message" (the text the board's line shows).
void WriteOutcomeMembers(JsonWriter& json, BoardOutcome outcome, const std::string& message);

// The members of an upload's records file: "file" (the path given), "partial_file" (where the
// records received are kept when they are not all there and the file was left as it was; null
// otherwise), "bytes" and "sha256" (of the file that holds the records, as it is now; null when the
// upload kept none), "records_received".
void WriteRecordsFileMembers(JsonWriter& json, const std::string& path, bool written,
                             const std::string& partialPath, int32_t recordsReceived);

// The "table" member: the species table sent, one object per entry with its "position" label
// ("A"), "code" and "name".
void WriteShortcutTableMember(JsonWriter& json, std::span<const ShortcutEntry> entries);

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
