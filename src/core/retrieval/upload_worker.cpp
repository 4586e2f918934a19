#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>

#include "link/board_commands.h"
#include "retrieval/csv_file.h"
#include "retrieval/record_number.h"
#include "retrieval/upload.h"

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
constexpr size_t kInitialDataCapacity = 256;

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

// The record text as it arrives, in a buffer that doubles when it fills, so that 100,000 records
// cost a handful of copies. The text runs to the first zero byte the board sent, if any.
class RecordText {
 public:
  RecordText() { bytes_.reserve(kInitialDataCapacity); }

  // False when the buffer cannot grow.
  bool append(const uint8_t* data, size_t count) {
    try {
      if (bytes_.size() + count >= capacity_) {
        while (bytes_.size() + count >= capacity_) capacity_ *= 2;
        bytes_.reserve(capacity_);
      }
      bytes_.append(AsText(data, count));
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
    if (textEnd_ == bytes_.size() - count) textEnd_ += UpToZero(AsText(data, count)).size();
    return true;
  }

  std::string_view text() const { return std::string_view(bytes_).substr(0, textEnd_); }

 private:
  std::string bytes_;
  size_t capacity_ = kInitialDataCapacity;
  size_t textEnd_ = 0;
};

}  // namespace

int UploadThreadProc(UploadJob job, Reporter& reporter, Clock& clock, std::string* failure) {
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
  CsvFile file;
  if (!file.create(job.path)) {
    job.port.reset();
    reporter.showMessage("Unable to create output file", kFileOpenErrorCaption);
    return giveUp("");
  }
  if (headerTotal > kHeaderSkip) {
    std::string_view header = UpToZero(AsText(reply.data(), headerTotal).substr(kHeaderSkip));
    file.write(std::string(header) + '\r');  // the header line ends in a bare CR
  }

  // The acknowledgement: exactly "%d:". Bytes after it stay on the line for the first data read.
  if (!port.write(std::string(board::kRecords), written))
    return giveUp("the records command could not be sent");
  clock.sleepMs(kAckPauseMs);
  int32_t recordNumber = 0;
  reply.fill(0);
  uint32_t received = 0;
  if (!port.read(reply.data(), static_cast<uint32_t>(board::kReplyAck.size()), received))
    return giveUp("reading the acknowledgement failed (board unplugged?)");
  if (AsText(reply.data(), received) != board::kReplyAck)
    return giveUp("the board did not acknowledge the records command");

  // The record text, until a read brings nothing (the board fell silent) or fails (it is gone).
  RecordText data;
  RecordNumberTracker tracker;
  bool linkLost = false;
  for (;;) {
    reply.fill(0);
    received = 0;
    bool ok = port.read(reply.data(), kDataReadSize, received);
    if (received > 0) {
      if (ok) clock.sleepMs(kChunkPauseMs);
      if (!data.append(reply.data(), received)) {
        // Both released before the box, which holds this worker until it is dismissed.
        file.close();
        job.port.reset();
        reporter.showMessage("Memory allocation error", kUploadAbortedCaption);
        return giveUp("");
      }
      if (std::optional<int32_t> number = tracker.update(data.text())) {
        recordNumber = *number;
        reporter.setProgressPosition(RecordsCounted(recordNumber));
      }
    }
    if (!ok) linkLost = true;
    if (!ok || received == 0) break;
  }

  // Everything received goes to the file in one piece, also when the board was lost.
  bool saved = file.write(data.text());
  saved = file.close() && saved;
  job.port.reset();
  clock.sleepMs(kFinishPauseMs);

  const std::string count = std::to_string(RecordsCounted(recordNumber));
  if (!saved) {
    reporter.showMessage("Unable to write output file " + job.path, kUploadAbortedCaption);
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
