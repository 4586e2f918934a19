// doraviz-cli: the board operations of the windows, for scripts and laptops without a desktop.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/console.h"
#include "cli/json_output.h"
#include "cli/stop_signals.h"
#include "core/platform/system_serial.h"
#include "doraviz_version.h"

namespace doraviz::cli {

namespace {

// The usage goes to stdout when asked for, and to stderr after a mistake.
int Usage(std::FILE* out, int code) {
  std::fprintf(out,
               "usage: doraviz-cli COMMAND [ARGS]\n       doraviz-cli --help | --version\n"
               "  --json                       with any command: one JSON document on stdout\n");
  for (const Command* command : CommandTable()) std::fprintf(out, "  %s\n", command->usage);
  return code;
}

bool AsksForHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h";
}

// A mistake in the words before the command's own: its line, then the usage.
int UsageError(const std::string& fault) {
  std::fprintf(stderr, "%s\n", fault.c_str());
  return Usage(stderr, kUsage);
}

// The words of a command without --json, which every command takes wherever its options may
// stand (before "--"); `json` tells whether it was given.
CommandArgs WithoutJsonOption(std::vector<std::string>::const_iterator begin,
                              std::vector<std::string>::const_iterator end, bool& json) {
  CommandArgs words;
  bool optionsEnded = false;
  for (auto word = begin; word != end; ++word) {
    if (!optionsEnded && *word == kJsonOption) {
      json = true;
      continue;
    }
    if (*word == "--") optionsEnded = true;
    words.push_back(*word);
  }
  return words;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& allArgs) {
  if (allArgs.empty()) return UsageError("missing COMMAND");
  if (AsksForHelp(allArgs[0])) return Usage(stdout, kSuccess);
  if (allArgs[0] == "--version") {
    if (allArgs.size() > 1) return UsageError("unexpected argument '" + allArgs[1] + "'");
    std::printf("doraviz-cli %s\n", DORAVIZ_VERSION);
    return kSuccess;
  }
  // --json may also stand before the command's name.
  bool json = false;
  const std::vector<std::string> args = WithoutJsonOption(allArgs.begin(), allArgs.end(), json);
  if (args.empty()) return UsageError("missing COMMAND");
  if (AsksForHelp(args[0])) return Usage(stdout, kSuccess);
  for (const Command* command : CommandTable()) {
    if (args[0] != command->name) continue;
    // After "--" every word is a name, "-h" too.
    const auto optionsEnd = std::find(args.begin() + 1, args.end(), "--");
    if (std::any_of(args.begin() + 1, optionsEnd, AsksForHelp)) {
      std::printf("usage: doraviz-cli %s\n", command->usage);
      return kSuccess;
    }
    // Every command's work obeys the stop signals: the operation fails its next read or write.
    CatchStopSignals();
    auto serial = MakeSystemSerial();
    Environment env{*serial, SystemClock(), CommandStop()};
    WantJson(json);
    TakeUsageFault();
    int code = command->run(env, CommandArgs(args.begin() + 1, args.end()));
    if (code == kUsage) {
      if (const std::optional<UsageFault> fault = TakeUsageFault())
        std::fprintf(stderr, "%s\n", UsageFaultText(command->usage, *fault).c_str());
      std::fprintf(stderr, "usage: doraviz-cli %s\n", command->usage);
    }
    return ExitCodeAfterStop(code);
  }
  if (args[0].size() > 1 && args[0][0] == '-')
    return UsageError("unknown option '" + args[0] + "'");
  return UsageError("unknown command '" + args[0] + "'");
}

}  // namespace doraviz::cli
