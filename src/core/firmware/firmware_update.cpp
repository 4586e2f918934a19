#include "core/firmware/firmware_update.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>

#include "core/link/serial_link.h"
#include "core/platform/file_paths.h"
#include "core/protocol/board_commands.h"
#include "core/protocol/board_exchange.h"

namespace doraviz {

namespace {

using PromptBuffer = std::array<uint8_t, board::kLoaderPromptSize + 1>;  // + 1 for the NUL

// The download command, "%h,1,115200#", its answer, and the trigger, which goes out with bit 7 of
// every character set. The board then sits in its loader. Nothing when every step went through,
// else the message for the operator.
const char* EnterLoader(BoardExchange& exchange, uint32_t baudRate) {
  std::array<char, board::kLoaderPromptSize> command{};
  const int length =
      std::snprintf(command.data(), command.size(), board::kLoaderCommandFormat, baudRate);
  if (!exchange.send(std::string_view(command.data(), static_cast<size_t>(length))))
    return "Could not send download command";

  std::array<uint8_t, board::kLoaderReplySize + 1> reply;
  if (!exchange.receiveSome(reply, board::kLoaderReplySize))
    return "No response from board to download command";
  exchange.pause(board::kLoaderReplyPauseMs);

  std::array<uint8_t, board::kDownloadTrigger.size()> trigger;
  std::transform(board::kDownloadTrigger.begin(), board::kDownloadTrigger.end(), trigger.begin(),
                 [](char c) { return static_cast<uint8_t>(c | 0x80); });
  if (!exchange.send(trigger)) return "Could not send download trigger";
  exchange.pause(board::kTriggerPauseMs);
  return nullptr;
}

// The loader's prompt: a reply that starts with '#'.
Exchanged AwaitPrompt(BoardExchange& exchange, PromptBuffer& buffer) {
  Exchanged prompt = exchange.receive(buffer, board::kLoaderPromptSize);
  if (prompt && buffer[0] != board::kPrompt)
    prompt.error = prompt.count == 0 ? ExchangeError::Timeout : ExchangeError::UnexpectedReply;
  return prompt;
}

// What the loader was given: nothing failed, and the 8-bit sum of the image bytes sent.
struct Loaded {
  const char* failure = nullptr;
  uint8_t checksum = 0;
};

// The image in chunks of 256 bytes, each written whole, the progress moving after each.
Loaded SendImage(BoardExchange& exchange, std::span<const uint8_t> image, Reporter& reporter) {
  Loaded loaded;
  for (size_t sent = 0; sent < image.size();) {
    const std::span<const uint8_t> chunk =
        image.subspan(sent, std::min<size_t>(kImageChunkSize, image.size() - sent));
    if (!exchange.sendWhole(chunk)) return {kImageSendFailedText};
    for (uint8_t byte : chunk) loaded.checksum = static_cast<uint8_t>(loaded.checksum + byte);
    sent += chunk.size();
    reporter.setProgressPosition(static_cast<int32_t>(sent));
  }
  return loaded;
}

// In the loader: its prompt, the load command, the size prompt, the size (low byte first), its
// acknowledgement, the image and the final prompt. Once the board sits in its loader every byte
// must reach it: a lost load command turns the image into board commands, a lost size makes the
// loader take image bytes for the size, and a lost chunk leaves a hole; none of these may go on to
// the burn command.
Loaded LoadImage(BoardExchange& exchange, std::span<const uint8_t> image, Reporter& reporter) {
  const size_t size = image.size();
  PromptBuffer reply;
  if (!AwaitPrompt(exchange, reply)) return {"No command prompt received"};
  if (!exchange.sendWhole(board::kLoadCommand)) return {kLoadSendFailedText};
  if (!exchange.receive(reply, board::kSizePromptSize)) return {"No file size prompt received"};

  const std::array<uint8_t, 2> sizeBytes = {static_cast<uint8_t>(size & 0xFF),
                                            static_cast<uint8_t>((size >> 8) & 0xFF)};
  if (!exchange.sendWhole(sizeBytes)) return {kSizeSendFailedText};
  if (!exchange.receive(reply, board::kSizeAckSize, TraceAs::Hex))
    return {"No file size acknowledge received"};

  const Loaded loaded = SendImage(exchange, image, reporter);
  if (loaded.failure) return loaded;
  if (!AwaitPrompt(exchange, reply)) return {"No final command prompt received"};
  return loaded;
}

// The whole exchange with the board's loader on `port` for `image`. Returns 0 after a completed
// transfer and 1 after any failure.
uint32_t RunLoader(PortHandle& port, uint32_t baudRate, std::span<const uint8_t> image,
                   Environment& env, Reporter& reporter, LinkLog& log,
                   std::chrono::nanoseconds* burnSentAt) {
  const LinkTrace trace(env.clock, log);
  BoardExchange exchange(*port, env.clock, &trace, &env.stop);

  // Before the board has taken the trigger a failure closes the port first, so the port is free
  // again while the message shows; once the board sits in its loader the message comes while the
  // port is still held, so no other program's bytes reach the loader before the operator has read
  // why.
  if (const char* failure = EnterLoader(exchange, baudRate)) {
    port.reset();
    reporter.showMessage(MessageKind::Failure, failure, kFirmwareCaption);
    return 1;
  }
  const Loaded loaded = LoadImage(exchange, image, reporter);
  if (loaded.failure) {
    reporter.showMessage(MessageKind::Failure, loaded.failure, kFirmwareCaption);
    port.reset();
    return 1;
  }

  const bool burnSent = bool(exchange.sendWhole(board::kBurnCommand));
  if (burnSentAt) *burnSentAt = env.clock.now();  // the board restarts from here
  port.reset();
  if (!burnSent) {
    reporter.showMessage(MessageKind::Failure, kBurnSendFailedText, kFirmwareCaption);
    return 1;
  }
  if (loaded.checksum != 0)
    reporter.showMessage(MessageKind::Note, kChecksumNoteText, kFirmwareCaption);
  reporter.showMessage(MessageKind::Success, kFirmwareDownloadedText, kFirmwareCaption);
  return 0;
}

// Opens the image file and takes its size: only a regular file of 1 to 65,535 bytes. Nothing
// once the operator was told why not, with the file closed.
std::optional<int32_t> OpenImageFile(Reporter& reporter, const std::string& imagePath,
                                     std::ifstream& imageFile) {
  imageFile.close();
  imageFile.clear();
  // Only a regular file is an image: a FIFO would hold the program until something writes to it,
  // a device (/dev/zero) has no size, and a folder's size means nothing.
  if (IsRegularFile(imagePath))
    imageFile.open(PathFromUtf8(imagePath), std::ios::in | std::ios::binary);
  if (!imageFile.is_open()) {
    reporter.showMessage(MessageKind::Failure, CannotOpenText(imagePath), "");
    return std::nullopt;
  }
  imageFile.seekg(0, std::ios::end);
  const std::streamoff size = imageFile.tellg();
  if (size < 0) {
    imageFile.close();
    reporter.showMessage(MessageKind::Failure, "File read error", kFirmwareCaption);
    return std::nullopt;
  }
  // A longer image cannot be announced in the 16-bit size field: the board would take only part
  // of it and burn that.
  if (size > kMaxImageSize) {
    imageFile.close();
    char text[160];
    std::snprintf(text, sizeof text,
                  "Image file too large: %lld bytes. The board takes at most %d. Nothing was sent.",
                  static_cast<long long>(size), kMaxImageSize);
    reporter.showMessage(MessageKind::Failure, text, kFirmwareCaption);
    return std::nullopt;
  }
  // An empty image would leave the loader nothing to burn: the board takes the burn command and
  // keeps its firmware, while the operator is told it boots a new one.
  if (size == 0) {
    imageFile.close();
    reporter.showMessage(MessageKind::Failure, kEmptyImageText, kFirmwareCaption);
    return std::nullopt;
  }
  return static_cast<int32_t>(size);
}

// A bad checksum asks the operator whether to send the image all the same. True when it may go.
bool ChecksumAccepted(Reporter& reporter, uint8_t checksum) {
  if (checksum == 0) return true;
  char question[200];
  std::snprintf(question, sizeof question,
                "The checksum of the image file is 0x%02x, not 0: the file may be damaged. "
                "Send it to the board anyway?",
                checksum);
  return reporter.askYesNo(question, kFirmwareCaption);
}

}  // namespace

std::string ImageChecksumState(const FirmwareImage& image) {
  if (image.checksum == 0) return "checksum correct";
  char state[80];
  std::snprintf(state, sizeof state, "checksum 0x%02x, not 0: the file may be damaged",
                image.checksum);
  return state;
}

std::optional<FirmwareImage> ReadFirmwareImage(Reporter& reporter, const std::string& imagePath) {
  std::ifstream file;
  const std::optional<int32_t> size = OpenImageFile(reporter, imagePath, file);
  if (!size) return std::nullopt;
  FirmwareImage image;
  const std::u8string name = PathFromUtf8(imagePath).filename().u8string();
  image.name.assign(name.begin(), name.end());
  image.bytes.resize(static_cast<size_t>(*size));
  file.seekg(0, std::ios::beg);
  file.read(reinterpret_cast<char*>(image.bytes.data()), *size);
  if (file.gcount() != *size) {
    reporter.showMessage(MessageKind::Failure, "File read error", kFirmwareCaption);
    return std::nullopt;
  }
  for (uint8_t byte : image.bytes) image.checksum = static_cast<uint8_t>(image.checksum + byte);
  if (!ChecksumAccepted(reporter, image.checksum)) return std::nullopt;
  return image;
}

PortHandle OpenFirmwarePort(Environment& env, Reporter& reporter, std::string& portName,
                            int32_t imageSize, std::string* portError) {
  std::string why;
  PortHandle port = OpenBoardPort(env, portName, &why);
  if (!port) {
    if (portError) *portError = why;
    reporter.portNotOpened(kFirmwareCaption, portName, why);
    return nullptr;
  }
  reporter.setProgressRange(0, imageSize & 0xFFFF);
  reporter.setProgressPosition(0);
  return port;
}

uint32_t FirmwareThreadProc(const FirmwareImage& image, PortHandle& port, Environment& env,
                            Reporter& reporter, LinkLog& log,
                            std::chrono::nanoseconds* burnSentAt) {
  return RunLoader(port, kBoardBaudRate, image.bytes, env, reporter, log, burnSentAt);
}

}  // namespace doraviz
