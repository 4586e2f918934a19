/*
 * Dumps the board's species lines to a file, closing it first so a failed last flush returns
 * false.
 */
#include "sim/pty/species_table_file.h"

#include <fstream>

namespace doraviz::sim {

bool WriteSpeciesTable(const BoardState& state, const std::string& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : state.speciesLines) file << line << '\n';
  file.close();
  return !file.fail();
}

}  // namespace doraviz::sim
