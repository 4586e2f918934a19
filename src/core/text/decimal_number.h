#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace doraviz {

// What a number whose digits go past the 32-bit range becomes. The board's text never should hold
// one, but it is outside bytes, so each reader says which rule it takes:
enum class NumberOverflow {
  // The value modulo 2^32. The status numbers: the status reply's fields are printed into the
  // status line and the Manage Board dialog reads that line back as unsigned numbers, where a '-'
  // negates modulo 2^32; one modular rule for both readings keeps every field the same 32 bits
  // from the reply to the dialog.
  kWrap,
  // The nearest bound. The record number, which only counts: the progress position and the
  // "N records uploaded" message. A number too long for 32 bits still counts very many records,
  // never a small or negative count that would move the progress back.
  kClamp,
};

// The one reader of decimal numbers in the board's text: "%d" as formatted input reads it. White
// space (IsSpace: CR and LF included) is skipped, then an optional sign and decimal digits are
// taken; a number needs at least one digit. Fed one byte at a time, so that a number can be
// followed as its text arrives.
class DecimalReader {
 public:
  explicit DecimalReader(NumberOverflow overflow) : overflow_(overflow) {}

  // Takes the next byte. False when it is no part of the number: it ends the number (or shows
  // that none comes), and so does every byte after it.
  bool feed(char c);
  // True once a byte has ended the number: later bytes change nothing.
  bool ended() const { return stage_ == Stage::kEnded; }
  // The number the bytes fed so far give; nothing before the first digit.
  std::optional<int32_t> number() const;

 private:
  enum class Stage : uint8_t { kSpace, kSign, kDigits, kEnded };
  Stage stage_ = Stage::kSpace;
  NumberOverflow overflow_;
  bool negative_ = false;
  bool hasDigits_ = false;
  // kWrap: the magnitude modulo 2^32. kClamp: the magnitude, which past the 32-bit range only
  // needs to stay past it.
  uint64_t magnitude_ = 0;
};

// Reads a number from `text` at `at`, moving `at` past the white space, sign and digits taken.
// Nothing when no digit comes before the text ends or another byte stands.
std::optional<int32_t> ReadDecimal(std::string_view text, size_t& at, NumberOverflow overflow);

}  // namespace doraviz
