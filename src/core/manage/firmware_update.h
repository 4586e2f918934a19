#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/link/environment.h"
#include "core/link/link_settings.h"
#include "core/link/link_trace.h"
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

// What one transfer holds from the UI thread's steps until its worker returns: the window keeps
// these as members of its dialog, the command-line tool and tests as locals. The UI thread fills
// them, hands them over by starting the worker and leaves them alone until the worker returned.
struct FirmwareTransfer {
  uint32_t& baudRate;        // named in the download command
  std::ifstream& imageFile;  // the image, open for reading
  int32_t& imageSize;        // its length in bytes, 0 to 65,535
  PortHandle& port;          // the board's port
};

// The image's part of PrepareFirmwareTransfer: opens and checks the image (its size, and its
// checksum: a bad one asks the operator whether to send it all the same) and fills the transfer's
// image and size. True when the image may go; false once the operator was told why not, or
// declined, with the image closed.
bool OpenFirmwareImage(Reporter& reporter, const std::string& imagePath,
                       const FirmwareTransfer& transfer);

// A firmware image read into memory once and checked there: the bytes checked are the bytes
// sent, whatever happens to the file meanwhile (a build or a copy still writing it). Every board
// of an update at once is sent these same bytes.
struct FirmwareImage {
  std::vector<uint8_t> bytes;  // at most 65,535
  uint8_t checksum = 0;        // their 8-bit sum, 0 for a sound image
};

// Reads the image at `imagePath` whole and checks it as OpenFirmwareImage does, with the same
// messages and the same question about a bad checksum, asked once. Nothing once the operator was
// told why not, or declined.
std::optional<FirmwareImage> ReadFirmwareImage(Reporter& reporter, const std::string& imagePath);

// The port's part of PrepareFirmwareTransfer, for an image of `imageSize` bytes: opens the board's
// port ("Could not open COM port" when it cannot be, with the cause in `portError`) and sets the
// progress range to the image size. On Windows names `portName` takes the device-path form.
PortHandle OpenFirmwarePort(Environment& env, Reporter& reporter, std::string& portName,
                            int32_t imageSize, std::string* portError = nullptr);

// The UI thread's part, once the operator has chosen the image: opens and checks the image (its
// size, and its checksum: a bad one asks the operator whether to send it all the same), opens the
// board's port and sets the progress range to the image size. True when the transfer is ready for
// FirmwareThreadProc; false once the operator was told why not, or declined, with nothing left
// open. On Windows names `portName` takes the device-path form; `portError` gets the cause when
// the port cannot be opened.
bool PrepareFirmwareTransfer(Environment& env, Reporter& reporter, const std::string& imagePath,
                             std::string& portName, const FirmwareTransfer& transfer,
                             std::string* portError = nullptr);

// The worker's part: the whole exchange with the board's loader (download command, trigger, load
// command, size, image, burn), progress after each chunk of the image, and the closing messages.
// Returns 0 after a completed transfer and 1 after any failure. The port and the image are closed
// on every way out. The trace in `log` starts with the worker: its stamps count from there.
uint32_t FirmwareThreadProc(const FirmwareTransfer& transfer, Environment& env, Reporter& reporter,
                            LinkLog& log);

// FirmwareThreadProc for an image read once (ReadFirmwareImage), on a port OpenFirmwarePort
// opened: the same exchange, progress and messages, with `image`'s bytes. The port is closed on
// every way out; the image stays the caller's and is only read, so several boards may share it.
uint32_t SendFirmwareImage(const FirmwareImage& image, PortHandle& port, Environment& env,
                           Reporter& reporter, LinkLog& log);

}  // namespace doraviz
