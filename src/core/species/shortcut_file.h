#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/report/reporter.h"

namespace doraviz {

// One species shortcut: a code and a species name, at a position of the board's table.
struct ShortcutEntry {
  int32_t position = 0;  // index in the table, 0 to 25
  uint8_t reserved = 0;  // kept for the table's layout; nothing reads it
  std::string code;      // UTF-8
  std::string name;      // UTF-8

  bool operator==(const ShortcutEntry&) const = default;
};

// The table always holds 26 entries; a count says how many at its front are valid.
inline constexpr int32_t kShortcutTableSize = 26;
using ShortcutTable = std::array<ShortcutEntry, kShortcutTableSize>;

// One label per table position; only A to Z are ever used.
inline constexpr std::string_view kPositionLabels = "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345";

// Lines of a shortcut file are read in pieces of at most this many bytes.
inline constexpr size_t kShortcutPieceBytes = 254;

// Reads the species shortcut file at `path` (a UTF-8 path) into the front of `table` and sets
// `count` to the number of entries read. The file is UTF-8 when the text read is valid UTF-8 (a
// byte-order mark before it is skipped), else Windows-1252; the entries are UTF-8 either way.
// Every line, or every piece of at most 254 bytes of a longer one (cut between characters in
// UTF-8), makes an entry, up to 26; CR LF counts as LF on every platform. The code is everything
// before the first comma, the name everything after it without its trailing CR, LF, TAB and
// blanks; a line without a comma gives an empty code and name. Returns 0 when the file was read (a
// read error ends the file); `linesLeftUnread` (if given) then tells whether the file goes on
// after the 26th entry. Returns -1 after telling the operator why, when the file cannot be opened
// ("Can't open <path>" and the cause) or holds a NUL byte (it is not text); then neither `table`
// nor `count` changes.
int32_t ReadShortcutFile(const std::string& path, ShortcutTable& table, int32_t& count,
                         Reporter& reporter, bool* linesLeftUnread = nullptr);

// What the operator is told when a file has more lines than the table holds.
inline constexpr const char* kShortcutLinesNotReadText =
    "The file has more than 26 lines: the lines after the 26th were not read (a board holds 26 "
    "shortcuts).";

}  // namespace doraviz
