/*
 * Holds the process-wide choice between JSON and text, and gathers what a command on one board
 * puts into its document. WantJson has to run before the first TextOut, or early text lands on the
 * stdout meant for JSON. The answers of AskBeforeOperation serve both SingleBoardOutcome and
 * BeginBoardDocument.
 */
#include "cli/json_output.h"

#include "cli/stop_signals.h"

namespace doraviz::cli {

namespace {

bool g_json = false;

}  // namespace

bool JsonWanted() {
  return g_json;
}

void WantJson(bool json) {
  g_json = json;
}

std::FILE* TextOut() {
  return g_json ? stderr : stdout;
}

void PrintJson(const JsonWriter& json) {
  const std::string text = json.text();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

PortIdentity IdentityOf(Environment& env, const std::string& name) {
  std::vector<PortIdentity> identities = env.serial.identifyPorts({name});
  // A port the system returns no identity for still gets one, made from its name.
  return identities.empty() ? NameOnlyIdentity(name) : std::move(identities.front());
}

BoardBeforeOperation AskBeforeOperation(Environment& env, const std::string& port) {
  BoardBeforeOperation before;
  before.identity = IdentityOf(env, port);
  before.status = AskBoardStatus(env, port, nullptr, &before.opened);
  return before;
}

// The first reason that holds wins: a success stays Ok even if a stop signal came, and a stop
// outranks an unopened port.
BoardOutcome SingleBoardOutcome(bool succeeded, const BoardBeforeOperation& before) {
  if (succeeded) return BoardOutcome::Ok;
  if (Interrupted()) return BoardOutcome::Stopped;
  if (!before.opened) return BoardOutcome::Unopened;
  if (before.status && before.status->reply.empty()) return BoardOutcome::NoBoard;
  return BoardOutcome::Failed;
}

// The object is left open for the caller to add its own members and close it.
void BeginBoardDocument(JsonWriter& json, const char* command, const std::string& port,
                        const BoardBeforeOperation& before) {
  json.beginObject().member("command", command);
  WriteBoardMembers(json, port, &before.identity, before.status);
}

}  // namespace doraviz::cli
