// doraviz-cli: the board operations of the windows, for scripts and laptops without a desktop.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/console.h"
#include "cli/stop_signals.h"
#include "core/platform/system_serial.h"
#include "doraviz_version.h"

namespace doraviz::cli {

namespace {

// The usage goes to stdout when asked for, and to stderr after a mistake.
int Usage(std::FILE* out, int code) {
  std::fprintf(out, "usage: doraviz-cli COMMAND [ARGS]\n       doraviz-cli --help | --version\n");
  for (const Command* command : CommandTable()) std::fprintf(out, "  %s\n", command->usage);
  return code;
}

bool AsksForHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h";
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return Usage(stderr, kUsage);
  if (AsksForHelp(args[0])) return Usage(stdout, kSuccess);
  if (args == std::vector<std::string>{"--version"}) {
    std::printf("doraviz-cli %s\n", DORAVIZ_VERSION);
    return kSuccess;
  }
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
    int code = command->run(env, CommandArgs(args.begin() + 1, args.end()));
    if (code == kUsage) std::fprintf(stderr, "usage: doraviz-cli %s\n", command->usage);
    return ExitCodeAfterStop(code);
  }
  return Usage(stderr, kUsage);
}

}  // namespace doraviz::cli
