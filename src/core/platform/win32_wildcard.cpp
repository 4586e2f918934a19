/*
 * Compares text with a wildcard pattern, ignoring case, by way of MatchesWildcard.
 */
#include "core/platform/port_pattern.h"
#include "core/text/wildcard.h"

namespace doraviz {

bool MatchesSystemWildcard(const std::string& pattern, const std::string& text) {
  return MatchesWildcard(pattern, text, /*ignoreCase=*/true);
}

}  // namespace doraviz
