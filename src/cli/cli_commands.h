#pragma once

#include <string>
#include <vector>

#include "core/link/environment.h"

namespace doraviz::cli {

// Exit codes of the command-line tool.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;  // the operation failed: port, board or file
inline constexpr int kUsage = 2;

// One sub-command: its arguments after the command name. Each returns an exit code.
using CommandArgs = std::vector<std::string>;

int RunPorts(Environment& env, const CommandArgs& args);
int RunStatus(Environment& env, const CommandArgs& args);
int RunSendG(Environment& env, const CommandArgs& args);
int RunFind(Environment& env, const CommandArgs& args);
int RunRetrieve(Environment& env, const CommandArgs& args);
int RunRetrieveAll(Environment& env, const CommandArgs& args);
int RunShortcuts(Environment& env, const CommandArgs& args);
int RunFirmware(Environment& env, const CommandArgs& args);

}  // namespace doraviz::cli
