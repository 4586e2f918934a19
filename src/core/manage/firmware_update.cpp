#include "core/manage/firmware_update.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/link/board_commands.h"
#include "core/link/serial_link.h"
#include "core/platform/file_paths.h"

namespace doraviz {

namespace {

// The board's loader wants a little time after the download command and after the trigger.
constexpr uint32_t kPauseAfterReplyMs = 500;
constexpr uint32_t kPauseAfterTriggerMs = 750;

constexpr uint32_t kCommandBufferSize = 32;  // commands and prompts; one byte more for the NUL
constexpr uint32_t kReplyBufferSize = 256;
constexpr uint32_t kDownloadReplyMax = 255;
constexpr uint32_t kSizePromptMax = 3;
constexpr uint32_t kSizeAckMax = 6;

std::filesystem::path PathFromUtf8(const std::string& path) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

// The 8-bit sum of the first `size` bytes of the image; nothing when fewer can be read.
std::optional<uint8_t> ImageChecksum(std::ifstream& image, int32_t size) {
  image.clear();
  image.seekg(0, std::ios::beg);
  std::array<char, 4096> block;
  uint8_t sum = 0;
  int32_t left = size;
  while (left > 0) {
    image.read(block.data(), std::min<std::streamsize>(left, block.size()));
    const std::streamsize got = image.gcount();
    if (got <= 0) return std::nullopt;
    for (std::streamsize i = 0; i < got; ++i) sum = static_cast<uint8_t>(sum + block[i]);
    left -= static_cast<int32_t>(got);
  }
  return sum;
}

}  // namespace

bool PrepareFirmwareTransfer(Environment& env, Reporter& reporter, const std::string& imagePath,
                             std::string& portName, const FirmwareTransfer& transfer,
                             std::string* portError) {
  transfer.imageFile.close();
  transfer.imageFile.clear();
  transfer.port.reset();
  transfer.baudRate = kBoardBaudRate;
  // Only a regular file is an image: a FIFO would hold the program until something writes to it,
  // a device (/dev/zero) has no size, and a folder's size means nothing.
  if (IsRegularFile(imagePath))
    transfer.imageFile.open(PathFromUtf8(imagePath), std::ios::in | std::ios::binary);
  if (!transfer.imageFile.is_open()) {
    reporter.showMessage("Can't open " + imagePath, "");
    return false;
  }
  transfer.imageFile.seekg(0, std::ios::end);
  const std::streamoff size = transfer.imageFile.tellg();
  if (size < 0) {
    transfer.imageFile.close();
    reporter.showMessage("File read error", kFirmwareCaption);
    return false;
  }
  // A longer image cannot be announced in the 16-bit size field: the board would take only part
  // of it and burn that.
  if (size > kMaxImageSize) {
    transfer.imageFile.close();
    char text[160];
    std::snprintf(text, sizeof text,
                  "Image file too large: %lld bytes. The board takes at most %d. Nothing was sent.",
                  static_cast<long long>(size), kMaxImageSize);
    reporter.showMessage(text, kFirmwareCaption);
    return false;
  }
  transfer.imageSize = static_cast<int32_t>(size);

  // The checksum is known before the board is touched, so a damaged image is caught while the
  // board still runs its old firmware.
  const std::optional<uint8_t> checksum = ImageChecksum(transfer.imageFile, transfer.imageSize);
  if (!checksum) {
    transfer.imageFile.close();
    reporter.showMessage("File read error", kFirmwareCaption);
    return false;
  }
  if (*checksum != 0) {
    char question[200];
    std::snprintf(question, sizeof question,
                  "The checksum of the image file is 0x%02x, not 0: the file may be damaged. "
                  "Send it to the board anyway?",
                  *checksum);
    if (!reporter.askYesNo(question, kFirmwareCaption)) {
      transfer.imageFile.close();
      return false;
    }
  }

  transfer.port = OpenBoardPort(env.serial, portName, portError);
  if (!transfer.port) {
    transfer.imageFile.close();
    reporter.showMessage("Could not open COM port", kFirmwareCaption);
    return false;
  }
  reporter.setProgressRange(0, transfer.imageSize & 0xFFFF);
  reporter.setProgressPosition(0);
  return true;
}

uint32_t FirmwareThreadProc(const FirmwareTransfer& transfer, Environment& env, Reporter& reporter,
                            LinkLog& log) {
  g_traceStartTick = env.clock.tickCount();
  const LinkTrace trace{env.clock, log};
  Port& port = *transfer.port;
  std::array<uint8_t, kCommandBufferSize + 1> command{};
  std::array<uint8_t, kReplyBufferSize> reply{};
  std::array<uint8_t, kImageChunkSize> chunk{};
  uint32_t count = 0;

  // Each failure closes and tells in the order its step has always had: before the board has
  // taken the trigger the port is closed first; once it sits in its loader the message comes
  // while the port is still held.
  auto closeThenShow = [&](const char* text) {
    transfer.imageFile.close();
    transfer.port.reset();
    reporter.showMessage(text, kFirmwareCaption);
    return 1u;
  };
  auto showThenClose = [&](const char* text) {
    reporter.showMessage(text, kFirmwareCaption);
    transfer.port.reset();
    transfer.imageFile.close();
    return 1u;
  };
  auto send = [&](const uint8_t* bytes, uint32_t size, bool hex) {
    return SendTraced(trace, port, bytes, size, count, hex);
  };
  auto receive = [&](uint8_t* buffer, uint32_t size, bool hex) {
    return ReceiveTraced(trace, port, buffer, size, count, hex);
  };
  // Once the board sits in its loader every byte must reach it: a lost load command turns the
  // image into board commands, a lost size makes the loader take image bytes for the size, and a
  // lost chunk leaves a hole; none of these may go on to the burn command.
  auto sendWhole = [&](const uint8_t* bytes, uint32_t size) {
    return send(bytes, size, true) && count == size;
  };

  // The download command, "%h,1,115200#".
  const int length = std::snprintf(reinterpret_cast<char*>(command.data()), kCommandBufferSize,
                                   board::kLoaderCommandFormat, transfer.baudRate);
  if (!send(command.data(), static_cast<uint32_t>(length), false))
    return closeThenShow("Could not send download command");

  reply.fill(0);
  if (!receive(reply.data(), kDownloadReplyMax, false) || count == 0)
    return closeThenShow("No response from board to download command");
  env.clock.sleepMs(kPauseAfterReplyMs);

  // The trigger goes out with bit 7 of every character set.
  const std::string_view trigger = board::kDownloadTrigger;
  std::transform(trigger.begin(), trigger.end(), command.begin(),
                 [](char c) { return static_cast<uint8_t>(c | 0x80); });
  command[trigger.size()] = 0;
  if (!send(command.data(), static_cast<uint32_t>(trigger.size()), false))
    return closeThenShow("Could not send download trigger");
  env.clock.sleepMs(kPauseAfterTriggerMs);

  command.fill(0);
  if (!receive(command.data(), kCommandBufferSize, false) || command[0] != board::kPrompt)
    return showThenClose("No command prompt received");

  if (!sendWhole(board::kLoadCommand, sizeof board::kLoadCommand))
    return showThenClose(kLoadSendFailedText);

  command.fill(0);
  if (!receive(command.data(), kSizePromptMax, false))
    return showThenClose("No file size prompt received");

  const auto size = static_cast<uint32_t>(transfer.imageSize);
  const uint8_t sizeBytes[2] = {static_cast<uint8_t>(size & 0xFF),
                                static_cast<uint8_t>((size >> 8) & 0xFF)};
  if (!sendWhole(sizeBytes, sizeof sizeBytes)) return showThenClose(kSizeSendFailedText);

  command.fill(0);
  if (!receive(command.data(), kSizeAckMax, true))
    return showThenClose("No file size acknowledge received");

  transfer.imageFile.clear();
  transfer.imageFile.seekg(0, std::ios::beg);
  uint8_t checksum = 0;
  uint32_t sent = 0;
  while (sent < size) {
    // Never more than was announced, even if the file grew since its size was taken.
    const auto want = static_cast<std::streamsize>(std::min(kImageChunkSize, size - sent));
    transfer.imageFile.read(reinterpret_cast<char*>(chunk.data()), want);
    const auto n = static_cast<uint32_t>(std::max<std::streamsize>(transfer.imageFile.gcount(), 0));
    if (n < 1) return showThenClose("File read error");
    if (!sendWhole(chunk.data(), n)) return showThenClose(kImageSendFailedText);
    for (uint32_t i = 0; i < n; ++i) checksum = static_cast<uint8_t>(checksum + chunk[i]);
    sent += n;
    reporter.setProgressPosition(static_cast<int32_t>(sent));
  }

  command.fill(0);
  if (!receive(command.data(), kCommandBufferSize, false) || command[0] != board::kPrompt)
    return showThenClose("No final command prompt received");

  const bool burnSent = sendWhole(board::kBurnCommand, sizeof board::kBurnCommand);
  transfer.port.reset();
  transfer.imageFile.close();
  if (!burnSent) {
    reporter.showMessage(kBurnSendFailedText, kFirmwareCaption);
    return 1;
  }
  if (checksum != 0) reporter.showMessage(kChecksumNoteText, kFirmwareCaption);
  reporter.showMessage(kFirmwareDownloadedText, kFirmwareCaption);
  return 0;
}

}  // namespace doraviz
