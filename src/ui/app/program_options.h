#pragma once

#include <optional>

namespace doraviz::ui {

// The program's own options, answered before any window or display is needed: "--help" (or
// "-h") prints the usage, "--version" the version, on stdout. Returns the exit status when one of
// them was given, nothing otherwise (every other argument is left to Qt).
std::optional<int> AnswerProgramOptions(int argc, const char* const* argv);

}  // namespace doraviz::ui
