#include "core/text/wildcard.h"

#include <optional>

#include "core/text/char_classes.h"

namespace doraviz {

namespace {

char OtherCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

bool InClass(std::string_view name, char c) {
  const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
  if (name == "digit") return IsDigit(c);
  if (name == "alpha") return upper || lower;
  if (name == "alnum") return upper || lower || IsDigit(c);
  if (name == "upper") return upper;
  if (name == "lower") return lower;
  if (name == "space") return IsSpace(c);
  if (name == "xdigit") return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return false;
}

// The set that begins at pattern[at] == '[': whether `c` is in it, and where the pattern goes on
// after it. Nothing when the set has no closing ']' (then the '[' stands for itself).
std::optional<std::pair<bool, size_t>> MatchSet(std::string_view pattern, size_t at, char c,
                                                bool ignoreCase) {
  size_t i = at + 1;
  bool negated = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negated = true;
    ++i;
  }
  bool found = false;
  for (bool first = true; i < pattern.size(); first = false) {
    if (pattern[i] == ']' && !first) return std::pair{found != negated, i + 1};
    if (pattern[i] == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
      const size_t end = pattern.find(":]", i + 2);
      if (end != std::string_view::npos) {
        const std::string_view name = pattern.substr(i + 2, end - i - 2);
        found = found || InClass(name, c) || (ignoreCase && InClass(name, OtherCase(c)));
        i = end + 2;
        continue;
      }
    }
    char low = pattern[i];
    if (low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
    ++i;
    char high = low;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      high = pattern[i + 1];
      i += 2;
      if (high == '\\' && i < pattern.size()) high = pattern[i++];
    }
    const auto byte = [](char b) { return static_cast<unsigned char>(b); };
    const auto within = [&](char b) { return byte(low) <= byte(b) && byte(b) <= byte(high); };
    if (within(c) || (ignoreCase && within(OtherCase(c)))) found = true;
  }
  return std::nullopt;
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view text, bool ignoreCase) {
  const auto same = [&](char a, char b) { return a == b || (ignoreCase && OtherCase(a) == b); };
  size_t p = 0, t = 0;
  // Where the last '*' was, and the byte of the text it is to swallow next should the rest fail.
  std::optional<size_t> starAt;
  size_t starText = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        starAt = ++p;
        starText = t;
        continue;
      }
      if (c == '?') {
        ++p;
        ++t;
        continue;
      }
      if (c == '[') {
        if (const auto set = MatchSet(pattern, p, text[t], ignoreCase)) {
          if (set->first) {
            p = set->second;
            ++t;
            continue;
          }
        } else if (text[t] == '[') {
          ++p;
          ++t;
          continue;
        }
      } else {
        const char literal = c == '\\' && p + 1 < pattern.size() ? pattern[p + 1] : c;
        if (same(literal, text[t])) {
          p += c == '\\' && p + 1 < pattern.size() ? 2 : 1;
          ++t;
          continue;
        }
      }
    }
    if (!starAt) return false;
    p = *starAt;
    t = ++starText;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace doraviz
