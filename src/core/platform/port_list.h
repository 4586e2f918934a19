#pragma once

#include <string>
#include <vector>

namespace doraviz {

// The serial ports the operating system knows, appended to `names` in the order it lists them.
// False when the list cannot be read at all (the names got so far stay).
bool ListSystemPorts(std::vector<std::string>& names);

}  // namespace doraviz

namespace doraviz {

// Orders port names as people count: ttyUSB2 before ttyUSB10.
bool NaturalNameLess(const std::string& a, const std::string& b);

}  // namespace doraviz
