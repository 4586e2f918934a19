/*
 * Shell-style matching by fnmatch; with no flags set, `*` also matches '/'.
 */
#include <fnmatch.h>

#include "core/platform/port_pattern.h"

namespace doraviz {

bool MatchesSystemWildcard(const std::string& pattern, const std::string& text) {
  return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

}  // namespace doraviz
