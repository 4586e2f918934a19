#pragma once

#include <cstdint>
#include <string_view>

// Every command the program sends to the board, in one place. Commands go out at the link settings
// with no line end unless one is shown.
namespace doraviz::board {

inline constexpr std::string_view kProbe = "a#";    // answer: 'e', or '%' and more bytes
inline constexpr std::string_view kStatus = "b#";   // answer: the status reply, at most 64 bytes
inline constexpr std::string_view kHeader = "c#";   // answer: 3 bytes, header text, '#'
inline constexpr std::string_view kRecords = "d#";  // answer: "%d:", records, then silence
inline constexpr std::string_view kSendG = "g";     // nothing is read

// The species download: "f", the format version, the count as "%d\n", then "code,name\n" lines;
// the board answers each with at least one byte.
inline constexpr std::string_view kSpeciesDownload = "f";
inline constexpr std::string_view kSpeciesFormatVersion = "1\n";
inline constexpr const char* kSpeciesCountFormat = "%d\n";
inline constexpr const char* kSpeciesEntryFormat = "%s,%s\n";

// The firmware loader.
inline constexpr const char* kLoaderCommandFormat = "%%h,1,%u#";  // filled with the baud rate
inline constexpr std::string_view kReplyAck = "%d:";              // acknowledgement of "d#"

// The fixed phrase that switches the board into its loader; it goes out with bit 7 of every
// character set. The board and the program must agree on it.
inline constexpr std::string_view kDownloadTrigger = "DORAVIZ-LOADER!!";
static_assert(kDownloadTrigger.size() == 16);

inline constexpr uint8_t kLoadCommand[3] = {0x23, 0xA5, 0x5A};
inline constexpr uint8_t kBurnCommand[3] = {0x23, 0xAA, 0x55};
inline constexpr uint8_t kPrompt = '#';

}  // namespace doraviz::board
