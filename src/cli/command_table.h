#pragma once

#include <span>

#include "cli/command.h"

namespace doraviz::cli {

// Every command of the tool, in the order the usage lists them.
std::span<const Command* const> CommandTable();

}  // namespace doraviz::cli
