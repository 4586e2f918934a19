#pragma once

#include <optional>

#include "cli/command.h"
#include "core/firmware/firmware_check.h"

namespace doraviz::cli {

// The options of the check after a firmware update, on firmware and firmware-all: --no-check
// leaves it out (for boards whose new firmware needs a power cycle); --check-first MS and
// --check-limit MS set when the board is first asked and when the wait gives up, counted from the
// burn command.
inline constexpr CommandOption kNoCheckOption{"--no-check"};
inline constexpr CommandOption kCheckFirstOption{"--check-first", true};
inline constexpr CommandOption kCheckLimitOption{"--check-limit", true};

// The check's timing from the options; nothing in `timing` with --no-check. False, a usage error,
// for a value that is not a count of milliseconds up to 10 minutes, or a first query after the
// limit.
bool FirmwareCheckFromArgs(const SplitArgs& args, std::optional<FirmwareCheckTiming>& timing);

// Tells the operator on a terminal that the board is being waited for (stderr).
void TellCheckWaiting(const FirmwareCheckTiming& timing);

}  // namespace doraviz::cli
