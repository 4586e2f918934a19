#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/link/environment.h"
#include "core/link/link_settings.h"
#include "core/protocol/link_trace.h"
#include "core/report/reporter.h"

namespace doraviz {

// The firmware update: an EEPROM image goes to the board's loader byte for byte, every read and
// write traced in the link log; the board burns it and boots it about 10 seconds later.

inline constexpr const char* kFirmwareCaption = "Firmware Download";
// The size goes to the board in 16 bits, and the progress range holds 16 bits too.
inline constexpr int32_t kMaxImageSize = 65535;
inline constexpr uint32_t kImageChunkSize = 256;

inline constexpr const char* kFirmwareDownloadedText =
    "File downloaded. EEPROM burn in progress. Board will boot new firmware in about 10 seconds.";
inline constexpr const char* kChecksumNoteText = "Note: checksum error in file on disk";
inline constexpr const char* kLoadSendFailedText =
    "Could not send load command to board. The transfer was stopped before the burn command.";
inline constexpr const char* kSizeSendFailedText =
    "Could not send image size to board. The transfer was stopped before the burn command.";
inline constexpr const char* kImageSendFailedText =
    "Could not send image data to board. The transfer was stopped before the burn command.";
inline constexpr const char* kBurnSendFailedText =
    "Could not send burn command. The board may not have burned the new firmware.";
inline constexpr const char* kEmptyImageText =
    "Image file empty: 0 bytes. There is no firmware in it to burn. Nothing was sent.";

// What a board that was stopped before the burn command kept, after "the board" or "a board not
// updated".
inline constexpr const char* kNotBurnedText =
    "was not sent the burn command and keeps its old firmware, but may stay in its loader until it "
    "is restarted (unplugged and plugged in) or updated again";

// A firmware image read into memory once and checked there: the bytes checked are the bytes
// sent, whatever happens to the file meanwhile (a build or a copy still writing it). The update of
// one board and of every board at once send these bytes alike.
struct FirmwareImage {
  std::string name;            // the file's own name, without its folder
  std::vector<uint8_t> bytes;  // 1 to 65,535
  uint8_t checksum = 0;        // their 8-bit sum, 0 for a sound image
};

// Reads the image at `imagePath` whole and checks it before any port is touched: only a regular
// file of 1 to 65,535 bytes, and a bad checksum asks the operator whether to send it all the same.
// Nothing once the operator was told why not, or declined.
std::optional<FirmwareImage> ReadFirmwareImage(Reporter& reporter, const std::string& imagePath);

// "checksum correct", or "checksum 0x5c, not 0: the file may be damaged".
std::string ImageChecksumState(const FirmwareImage& image);

// Opens the board's port for an image of `imageSize` bytes ("Could not open COM port" when it
// cannot be, with the cause in `portError`) and sets the progress range to the image size. On
// Windows names `portName` takes the device-path form.
PortHandle OpenFirmwarePort(Environment& env, Reporter& reporter, std::string& portName,
                            int32_t imageSize, std::string* portError = nullptr);

// The worker's part, on a port OpenFirmwarePort opened: the whole exchange with the board's loader
// (download command, trigger, load command, size, image, burn) with `image`'s bytes, progress
// after each chunk of the image, and the closing messages. Returns 0 after a completed transfer
// and 1 after any failure. The port is closed on every way out; the image is only read, so several
// boards may share it. The trace in `log` starts with the worker: its stamps count from there.
// After a completed transfer `burnSentAt`, when given, holds the clock's time at which the burn
// command went out: the board restarts from then on (CheckFirmwareAfterBurn).
uint32_t FirmwareThreadProc(const FirmwareImage& image, PortHandle& port, Environment& env,
                            Reporter& reporter, LinkLog& log,
                            std::chrono::nanoseconds* burnSentAt = nullptr);

}  // namespace doraviz
