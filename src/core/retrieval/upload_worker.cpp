#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "core/link/board_commands.h"
#include "core/retrieval/csv_file.h"
#include "core/retrieval/record_text_tail.h"
#include "core/retrieval/upload.h"

namespace doraviz {

namespace {

constexpr uint32_t kReplySize = 256;
constexpr uint32_t kDataReadSize = 255;  // a data read always leaves a zero byte behind it
constexpr uint32_t kHeaderSkip = 3;      // bytes before the header text
constexpr int kHeaderRetries = 201;
constexpr uint32_t kHeaderPauseMs = 100;
constexpr uint32_t kHeaderRetryPauseMs = 1;
constexpr uint32_t kAckPauseMs = 500;
constexpr uint32_t kChunkPauseMs = 20;
constexpr uint32_t kFinishPauseMs = 200;

using ReplyBuffer = std::array<uint8_t, kReplySize>;

std::string_view AsText(const uint8_t* bytes, size_t count) {
  return {reinterpret_cast<const char*>(bytes), count};
}

// The text of `bytes` before their first zero byte.
std::string_view UpToZero(std::string_view bytes) {
  return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

// The record number as the user counts it: the board numbers its records from 0.
int32_t RecordsCounted(int32_t recordNumber) {
  return recordNumber == std::numeric_limits<int32_t>::max() ? recordNumber : recordNumber + 1;
}

// Gathers the "c#" reply until it ends in '#' (the header's end), or in '#' and one more byte, or
// 201 further reads have brought no end. The closing '#' becomes a zero byte. False when a read
// fails.
bool ReadHeaderReply(Port& port, Clock& clock, ReplyBuffer& reply, uint32_t& total) {
  reply.fill(0);
  if (!port.read(reply.data(), kReplySize, total)) return false;
  for (int further = 0;; ++further) {
    if (total >= 1 && reply[total - 1] == '#') {
      reply[total - 1] = 0;
      return true;
    }
    if (total >= 2 && reply[total - 2] == '#') {
      reply[total - 2] = 0;  // the byte after the '#' goes with it
      return true;
    }
    // A reply that filled the buffer without its '#' is taken as it stands.
    if (further == kHeaderRetries || total == kReplySize) return true;
    clock.sleepMs(kHeaderRetryPauseMs);
    uint32_t received = 0;
    if (!port.read(reply.data() + total, kReplySize - total, received)) return false;
    total += received;
  }
}

}  // namespace

int UploadThreadProc(UploadJob job, Reporter& reporter, Clock& clock, std::string* failure,
                     UploadOutcome* outcome) {
  if (outcome) *outcome = UploadOutcome{};
  // Every way out below closes the port and the file and releases the record text.
  auto giveUp = [&](const std::string& cause) {
    if (failure) *failure = cause;
    return 1;
  };
  if (!job.port) return giveUp("no port is open for the upload");
  Port& port = *job.port;
  uint32_t written = 0;

  // The header line.
  if (!port.write(std::string(board::kHeader), written))
    return giveUp("the header command could not be sent");
  clock.sleepMs(kHeaderPauseMs);
  ReplyBuffer reply;
  uint32_t headerTotal = 0;
  if (!ReadHeaderReply(port, clock, reply, headerTotal))
    return giveUp("reading the header failed (board unplugged?)");

  // The file is created only now, so a board that fails the header leaves an existing file alone.
  // Its bytes go to the partial file beside it, which takes its name when the worker ends.
  CsvFile file;
  if (!file.create(job.path)) {
    job.port.reset();
    reporter.showMessage("Unable to create output file", kFileOpenErrorCaption);
    return giveUp("");
  }
  // Closes the file, giving the partial file its name. False when that failed.
  auto finishFile = [&] {
    const bool saved = file.close();
    if (outcome) outcome->fileWritten = saved;
    return saved;
  };
  const bool hasHeader = headerTotal > kHeaderSkip;
  if (hasHeader) {
    std::string_view header = UpToZero(AsText(reply.data(), headerTotal).substr(kHeaderSkip));
    file.write(std::string(header) + '\r');  // the header line ends in a bare CR
  }
  // Before the records: the file keeps its header line alone. A board that sent nothing to keep
  // (a silent one) leaves an existing file as it was, instead of emptying it.
  auto giveUpBeforeRecords = [&](std::string cause) {
    job.port.reset();
    if (!hasHeader) {
      file.discard();
    } else if (!finishFile()) {
      cause += "; the header line could not be written to " + job.path;
    }
    return giveUp(cause);
  };

  // The acknowledgement: exactly "%d:". Bytes after it stay on the line for the first data read.
  if (!port.write(std::string(board::kRecords), written))
    return giveUpBeforeRecords("the records command could not be sent");
  clock.sleepMs(kAckPauseMs);
  int32_t recordNumber = 0;
  reply.fill(0);
  uint32_t received = 0;
  if (!port.read(reply.data(), static_cast<uint32_t>(board::kReplyAck.size()), received))
    return giveUpBeforeRecords("reading the acknowledgement failed (board unplugged?)");
  if (AsText(reply.data(), received) != board::kReplyAck)
    return giveUpBeforeRecords("the board did not acknowledge the records command");

  // The record text, until a read brings nothing (the board fell silent) or fails (it is gone).
  // Each chunk goes to the file as it comes.
  RecordTextTail data;
  bool linkLost = false;
  for (;;) {
    reply.fill(0);
    received = 0;
    bool ok = port.read(reply.data(), kDataReadSize, received);
    if (received > 0) {
      std::optional<std::string_view> added = data.append(AsText(reply.data(), received));
      if (!added) {
        // Both released before the box, which holds this worker until it is dismissed. What
        // came so far is in the file.
        finishFile();
        job.port.reset();
        reporter.showMessage("Memory allocation error", kUploadAbortedCaption);
        return giveUp("");
      }
      file.write(*added);  // a failure stays with the file and is reported at the end
      if (ok) clock.sleepMs(kChunkPauseMs);
      if (std::optional<int32_t> number = data.recordNumber()) {
        recordNumber = *number;
        reporter.setProgressPosition(RecordsCounted(recordNumber));
      }
    }
    if (!ok) linkLost = true;
    if (!ok || received == 0) break;
  }

  // Everything received is in the file, also when the board was lost; it now takes its name.
  const bool saved = finishFile();
  job.port.reset();
  clock.sleepMs(kFinishPauseMs);

  const std::string count = std::to_string(RecordsCounted(recordNumber));
  if (!saved) {
    reporter.showMessage("Unable to write output file " + job.path +
                             "; what could be saved is in " + PartFilePath(job.path),
                         kUploadAbortedCaption);
    return giveUp("");
  }
  if (linkLost) {
    reporter.showMessage("The upload ended on a link error after " + count +
                             " records; the records received were written to " + job.path,
                         kUploadAbortedCaption);
    return giveUp("");
  }
  reporter.showMessage(count + " records uploaded to " + job.path, kUploadCompleteCaption);
  reporter.setProgressPosition(0);
  return 0;
}

}  // namespace doraviz
