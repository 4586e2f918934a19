#pragma once

#include <string>

#include "sim/board_model.h"

namespace doraviz::sim {

// Writes the species table the board holds to `path`: each line it received after the count,
// with its LF, byte for byte. End-to-end tests compare it with what the program sent. False when
// the file cannot be written.
bool WriteSpeciesTable(const BoardState& state, const std::string& path);

}  // namespace doraviz::sim
