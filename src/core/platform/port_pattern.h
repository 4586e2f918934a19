#pragma once

#include <string>

#include "core/link/port_identity.h"

namespace doraviz {

// The system's shell wildcard over the whole of `text`: fnmatch on POSIX (no flag: '/' and a
// leading '.' are not special); on Windows MatchesWildcard, without regard to the case of ASCII
// letters as Windows names go (com3 is COM3).
bool MatchesSystemWildcard(const std::string& pattern, const std::string& text);

// True when the shell wildcard `pattern` matches one of the port's names, whole or its short name
// (/dev/ttyUSB0 or ttyUSB0; the by-id name, or its last part), or its adapter's serial number.
bool PortMatches(const PortIdentity& port, const std::string& pattern);

}  // namespace doraviz
