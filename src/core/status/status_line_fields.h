#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace doraviz {

// What the Manage Board dialog reads back from the main window's status line
// ("1Q:  ver 1.4   12/4000 records"). The numbers start at 0; a line that stops parsing part way
// leaves the numbers it converted set and the others as they were.
struct StatusLineFields {
  std::string typeName;  // set only when the whole line was understood
  uint32_t firmwareMajor = 0;
  uint32_t firmwareMinor = 0;
  uint32_t recordCount = 0;
  uint32_t recordCapacity = 0;
};

// The type name may hold at most this many characters; a longer one fails the parse, it is never
// cut.
inline constexpr size_t kMaxStatusTypeNameChars = 31;

// Reads `line` (UTF-8) as "%[^:]: ver %u.%u %u/%u": the type name is every character up to the
// first colon (at least one, leading blanks kept); each blank of the pattern matches any run of
// white space, also none; each number skips white space, takes an optional sign and decimal
// digits, and a '-' negates it modulo 2^32. Numbers are stored as they are converted. Returns 1
// when all five fields were read, 0 otherwise.
int ParseStatusLine(std::string_view line, StatusLineFields& fields);

// The three texts of the dialog: "Type: 1Q", "Firmware Rev: 1.4", "Records: 12/4000".
std::string FormatTypeText(const std::string& typeName);
std::string FormatFirmwareText(uint32_t major, uint32_t minor);
std::string FormatRecordsText(uint32_t count, uint32_t capacity);

}  // namespace doraviz
