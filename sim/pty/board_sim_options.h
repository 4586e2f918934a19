#pragma once

#include <optional>
#include <string>

#include "board_config.h"

namespace doraviz::sim {

// What board-sim was asked to play: the port's name and the board behind it.
struct BoardSimOptions {
  std::string name = "board-sim";  // the virtual port's name in the ports directory
  BoardConfig board;
  bool help = false;
};

// Reads board-sim's command line (argv[0] is the program). Nothing, with the reason in `error`,
// when an option is unknown, lacks its value or has a malformed one.
std::optional<BoardSimOptions> ParseBoardSimOptions(int argc, const char* const* argv,
                                                    std::string& error);

// The --help text.
std::string BoardSimUsage();

}  // namespace doraviz::sim
