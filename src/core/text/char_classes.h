#pragma once

namespace doraviz {

// The character classes that formatted input reads the board's text with, those of the C locale,
// on single bytes whatever locale the program runs in.

// White space: blank, tab, LF, vertical tab, form feed and CR.
constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal digit.
constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace doraviz
