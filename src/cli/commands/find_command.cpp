// find: the probe of every listed port, and its log.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/listed_ports.h"
#include "core/probe/probe_boards.h"

namespace doraviz::cli {

namespace {

// The probe word of a port's object: the outcome words of the boards' objects, and "skipped" for
// the system's console, which is left alone.
const char* ProbeWord(ProbeOutcome outcome) {
  switch (outcome) {
    case ProbeOutcome::Found:
      return BoardOutcomeWord(BoardOutcome::Ok);
    case ProbeOutcome::NoBoard:
      return BoardOutcomeWord(BoardOutcome::NoBoard);
    case ProbeOutcome::Skipped:
      return "skipped";
    case ProbeOutcome::CannotOpen:
      break;
  }
  return BoardOutcomeWord(BoardOutcome::Unopened);
}

// Under --json: each listed port probed in turn as the probe log's lines tell them, and the
// document instead of the log.
int RunFindJson(Environment& env) {
  JsonWriter json;
  json.beginObject().member("command", "find");
  const std::optional<std::vector<std::string>> ports = ListedPorts(env);
  if (!ports) {
    PrintJson(json.key("ports").null().key("found").null().endObject());
    return kFailure;
  }
  std::vector<std::string> found;
  json.key("ports").beginArray();
  for (const PortIdentity& port : env.serial.identifyPorts(*ports)) {
    const PortProbe probe = ProbePort(env, port.port);
    if (probe.outcome == ProbeOutcome::Found) found.push_back(port.port);
    json.beginObject().member("port", port.port);
    WriteAdapterMember(json, &port);
    // The message is the probe log's line without its CR LF.
    std::string line = ProbeLogLine(port.port, probe.outcome);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    json.member("outcome", ProbeWord(probe.outcome)).member("message", line).endObject();
  }
  json.endArray().key("found").beginArray();
  for (const std::string& port : found) json.string(port);
  PrintJson(json.endArray().endObject());
  return found.empty() ? kFailure : kSuccess;
}

int RunFind(Environment& env, const CommandArgs& words) {
  if (!PositionalArgs(words, 0)) return kUsage;
  if (JsonWanted()) return RunFindJson(env);
  std::string log;
  std::vector<std::string> found;
  ProbeBoards(env, log, found);
  std::fwrite(log.data(), 1, log.size(), stdout);
  return found.empty() ? kFailure : kSuccess;
}

}  // namespace

extern const Command kFindCommand{
    "find", "find                         probe every listed port; print the probe log", RunFind};

}  // namespace doraviz::cli
