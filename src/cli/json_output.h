#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "core/link/environment.h"
#include "core/link/port_identity.h"
#include "core/receipt/board_json.h"
#include "core/receipt/json_writer.h"
#include "core/status/status_query.h"

namespace doraviz::cli {

// The option every command takes: one JSON document on stdout instead of the text for people.
inline constexpr char kJsonOption[] = "--json";

// Whether the command under way was given --json (set by the command line before it runs).
bool JsonWanted();
void WantJson(bool json);

// Where a command's text for people goes that would go to stdout: stdout, or under --json stderr,
// so that stdout holds the JSON document alone.
std::FILE* TextOut();

// The document on stdout, flushed.
void PrintJson(const JsonWriter& json);

// What the system knows of the port `name`, for its board's object.
PortIdentity IdentityOf(Environment& env, const std::string& name);

// What a command on one board asks the board's status for, under --json, before its operation:
// the status fields of the board's object, and whether the port could be opened at all.
struct BoardBeforeOperation {
  PortIdentity identity;
  std::optional<StatusAnswer> status;
  bool opened = false;
};
BoardBeforeOperation AskBeforeOperation(Environment& env, const std::string& port);

// The outcome of a command on one board that `succeeded` or not: stopped when a stop signal came,
// unopened when the port could not be opened, no-board when the board said nothing to its
// status query.
BoardOutcome SingleBoardOutcome(bool succeeded, const BoardBeforeOperation& before);

// Opens a board command's document: "command" and the board's members (WriteBoardMembers).
void BeginBoardDocument(JsonWriter& json, const char* command, const std::string& port,
                        const BoardBeforeOperation& before);

}  // namespace doraviz::cli
