#pragma once

#include <string_view>

namespace doraviz {

// A shell wildcard matched against the whole of `text`, byte by byte, as the shell matches file
// names: '*' any run of bytes, '?' any one byte, "[...]" one byte of a set (ranges "a-z", the
// classes "[:digit:]", "[:alpha:]", "[:alnum:]", "[:upper:]", "[:lower:]", "[:space:]",
// "[:xdigit:]", '!' or '^' first for the bytes outside it, ']' first for itself), '\' the next
// byte as itself. A '[' without its ']' stands for itself. Neither '/' nor a leading '.' is
// special. With `ignoreCase` an ASCII letter matches itself in either case.
bool MatchesWildcard(std::string_view pattern, std::string_view text, bool ignoreCase = false);

}  // namespace doraviz
