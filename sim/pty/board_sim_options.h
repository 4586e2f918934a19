#pragma once

#include <optional>
#include <string>

#include "sim/board_config.h"

namespace doraviz::sim {

// What board-sim was asked to play: the port's name and the board behind it.
struct BoardSimOptions {
  std::string name = "board-sim";  // the virtual port's name in the ports directory
  BoardConfig board;
  size_t recordWidth = 0;        // records padded to this many bytes (0: as they come)
  std::string speciesFile;       // where the species table the board holds is written when it stops
  std::string dumpImagePath;     // where the image the loader took is written at the end, if any
  std::string dumpReceivedPath;  // where every byte the host sent is written at the end, if any
  bool help = false;
};

// Reads board-sim's command line (argv[0] is the program). Nothing, with the reason in `error`,
// when an option is unknown, lacks its value or has a malformed one.
std::optional<BoardSimOptions> ParseBoardSimOptions(int argc, const char* const* argv,
                                                    std::string& error);

// The --help text.
std::string BoardSimUsage();

}  // namespace doraviz::sim
