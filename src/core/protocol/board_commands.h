#pragma once

#include <cstdint>
#include <string_view>

#include "core/link/timeouts.h"

// Every command the program sends to the board, the replies it waits for, the time-out profiles
// and the pauses of each exchange, in one place. Commands go out at the link settings with no line
// end unless one is shown. BoardExchange (board_exchange.h) is how they go out.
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

// The firmware loader's download command: its start, the baud rate in decimal, and its end.
inline constexpr std::string_view kLoaderCommandStart = "%h,1,";
inline constexpr char kLoaderCommandEnd = '#';
inline constexpr const char* kLoaderCommandFormat = "%%h,1,%u#";  // filled with the baud rate
static_assert(
    [] {
      std::string_view format = kLoaderCommandFormat;
      for (char c : kLoaderCommandStart) {
        const size_t width = c == '%' ? 2 : 1;  // the format doubles a '%'
        if (format.size() < width || format[0] != c || format[width - 1] != c) return false;
        format.remove_prefix(width);
      }
      return format.size() == 3 && format.starts_with("%u") && format[2] == kLoaderCommandEnd;
    }(),
    "the format writes the loader command's start, the baud rate and its end");

inline constexpr std::string_view kReplyAck = "%d:";  // acknowledgement of "d#"

// The fixed phrase that switches the board into its loader; it goes out with bit 7 of every
// character set. The board and the program must agree on it.
inline constexpr std::string_view kDownloadTrigger = "DORAVIZ-LOADER!!";
static_assert(kDownloadTrigger.size() == 16);

inline constexpr uint8_t kLoadCommand[3] = {0x23, 0xA5, 0x5A};
inline constexpr uint8_t kBurnCommand[3] = {0x23, 0xAA, 0x55};
inline constexpr uint8_t kPrompt = '#';

// Reply sizes: the most a step reads at once.
inline constexpr uint32_t kProbeReplySize = 32;
inline constexpr uint32_t kHeaderReplySize = 256;
inline constexpr uint32_t kDataReadSize = 255;  // a data read always leaves a zero byte behind it
inline constexpr uint32_t kLoaderReplySize = 255;
inline constexpr uint32_t kLoaderPromptSize = 32;
inline constexpr uint32_t kSizePromptSize = 3;
inline constexpr uint32_t kSizeAckSize = 6;

// Time-out profiles. A port is opened with kDefaultTimeouts (timeouts.h); the probe, the species
// download and the firmware update keep it.
//
// Status: a board that answers at once has its whole reply waiting after the pause; the short
// interval then ends the read 50 ms after the last byte.
inline constexpr Timeouts kStatusTimeouts{50, 10, 100, kDefaultTimeouts.writeTotalMultiplier,
                                          kDefaultTimeouts.writeTotalConstant};
// Upload: 5 ms between bytes, 1 ms per byte plus 100 ms in all, so a read of 255 bytes from a
// silent board ends after 355 ms: that silence is the end of the data. The two-byte commands keep
// the default write bound.
inline constexpr Timeouts kUploadTimeouts{5, 1, 100, kDefaultTimeouts.writeTotalMultiplier,
                                          kDefaultTimeouts.writeTotalConstant};

// Pauses, in milliseconds, after the step they are named for.
inline constexpr uint32_t kStatusPauseMs = 500;        // after "b#"
inline constexpr uint32_t kHeaderPauseMs = 100;        // after "c#"
inline constexpr uint32_t kHeaderRetryPauseMs = 1;     // between reads of an unfinished header
inline constexpr int kHeaderRetries = 201;             // further header reads at most
inline constexpr uint32_t kAckPauseMs = 500;           // after "d#"
inline constexpr uint32_t kChunkPauseMs = 20;          // after each chunk of record text
inline constexpr uint32_t kUploadFinishPauseMs = 200;  // after the port is closed
inline constexpr uint32_t kLoaderReplyPauseMs = 500;   // after the loader's answer to its command
inline constexpr uint32_t kTriggerPauseMs = 750;       // after the download trigger

}  // namespace doraviz::board
