#pragma once

#include <string>
#include <vector>

#include "core/link/environment.h"

namespace doraviz::cli {

// Exit codes of the command-line tool.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;  // the operation failed: port, board or file
inline constexpr int kUsage = 2;

// A command's arguments: the words after its name, in UTF-8.
using CommandArgs = std::vector<std::string>;

// One command of the tool, defined in a file of its own and listed in the command table.
struct Command {
  const char* name;
  // Its line of the usage, name first: "status PORT                  print the status line".
  // The bash completion reads the arguments and options from it.
  const char* usage;
  // Runs the command on ports that obey a stop signal; the exit code, kUsage for arguments that
  // do not fit (the command's usage then follows on stderr).
  int (*run)(Environment& env, const CommandArgs& args);
};

}  // namespace doraviz::cli
