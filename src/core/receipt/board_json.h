#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/link/port_identity.h"
#include "core/receipt/json_writer.h"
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

}  // namespace doraviz
