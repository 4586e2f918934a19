#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "core/link/board_commands.h"
#include "core/link/board_exchange.h"
#include "core/retrieval/csv_file.h"
#include "core/retrieval/record_text.h"
#include "core/retrieval/upload.h"

namespace doraviz {

namespace {

constexpr uint32_t kHeaderSkip = 3;  // bytes before the header text

using ReplyBuffer = std::array<uint8_t, board::kHeaderReplySize>;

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

// The failure cause a caller keeps, in words.
int GiveUp(std::string* failure, const std::string& cause) {
  if (failure) *failure = cause;
  return 1;
}

// Gathers the "c#" reply until it ends in '#' (the header's end), or in '#' and one more byte, or
// 201 further reads have brought no end. The closing '#' becomes a zero byte. The count is the
// reply's length; HangUp when a read fails.
Exchanged ReadHeaderReply(BoardExchange& exchange, ReplyBuffer& reply) {
  Exchanged total = exchange.receive(reply);
  for (int further = 0; total; ++further) {
    if (total.count >= 1 && reply[total.count - 1] == '#') {
      reply[total.count - 1] = 0;
      break;
    }
    if (total.count >= 2 && reply[total.count - 2] == '#') {
      reply[total.count - 2] = 0;  // the byte after the '#' goes with it
      break;
    }
    // A reply that filled the buffer without its '#' is taken as it stands.
    if (further == board::kHeaderRetries || total.count == reply.size()) break;
    exchange.pause(board::kHeaderRetryPauseMs);
    // The rest of the buffer is still clear, so the reply simply grows.
    const Exchanged more = exchange.receive(std::span(reply).subspan(total.count));
    total = {more.error, total.count + more.count};
  }
  return total;
}

// "c#" and the header reply.
Exchanged AskHeader(BoardExchange& exchange, ReplyBuffer& reply) {
  if (Exchanged sent = exchange.send(board::kHeader); !sent) return sent;
  exchange.pause(board::kHeaderPauseMs);
  return ReadHeaderReply(exchange, reply);
}

std::string HeaderFailure(ExchangeError error) {
  return error == ExchangeError::Write ? "the header command could not be sent"
                                       : "reading the header failed (board unplugged?)";
}

// Writes the header text of the reply as the file's first line. False when the board sent none.
bool WriteHeaderLine(CsvFile& file, const ReplyBuffer& reply, uint32_t replyLength) {
  if (replyLength <= kHeaderSkip) return false;
  std::string_view header = UpToZero(AsText(reply.data(), replyLength).substr(kHeaderSkip));
  file.write(std::string(header) + '\r');  // the header line ends in a bare CR
  return true;
}

// "d#" and its acknowledgement, exactly "%d:". Bytes after it stay on the line for the first data
// read.
Exchanged AskRecords(BoardExchange& exchange, ReplyBuffer& reply) {
  if (Exchanged sent = exchange.send(board::kRecords); !sent) return sent;
  exchange.pause(board::kAckPauseMs);
  Exchanged ack = exchange.receive(reply, static_cast<uint32_t>(board::kReplyAck.size()));
  if (ack && AsText(reply.data(), ack.count) != board::kReplyAck)
    ack.error = ExchangeError::UnexpectedReply;
  return ack;
}

std::string RecordsFailure(ExchangeError error) {
  switch (error) {
    case ExchangeError::Write:
      return "the records command could not be sent";
    case ExchangeError::HangUp:
      return "reading the acknowledgement failed (board unplugged?)";
    default:
      return "the board did not acknowledge the records command";
  }
}

// How the record text ended.
struct RecordsEnd {
  int32_t recordNumber = 0;  // the last record number seen
  bool linkLost = false;     // a read failed: the board is gone
  bool outOfMemory = false;  // memory ran out; the reading stopped there
};

// The record text, until a read brings nothing (the board fell silent) or fails (it is gone).
// Each chunk goes to the file as it comes, and the progress moves with the record numbers.
RecordsEnd ReceiveRecords(BoardExchange& exchange, ReplyBuffer& reply, CsvFile& file,
                          Reporter& reporter) {
  RecordsEnd end;
  RecordText data;
  // Nothing here holds the text, so memory can run out only in what a chunk is handed to (the
  // reporter's progress, say). That stops the upload with the records so far in the file, and
  // the caller says "Memory allocation error".
  try {
    for (;;) {
      const Exchanged chunk = exchange.receive(reply, board::kDataReadSize);
      if (chunk.count > 0) {
        // A failure stays with the file and is reported at the end.
        file.write(data.append(AsText(reply.data(), chunk.count)));
        if (chunk) exchange.pause(board::kChunkPauseMs);
        if (std::optional<int32_t> number = data.recordNumber()) {
          end.recordNumber = *number;
          reporter.setProgressPosition(RecordsCounted(end.recordNumber));
        }
      }
      if (!chunk) end.linkLost = true;
      if (!chunk || chunk.count == 0) return end;
    }
  } catch (const std::bad_alloc&) {
    end.outOfMemory = true;
    return end;
  }
}

// The closing message of an upload whose records were all received.
int ReportUpload(const UploadJob& job, const RecordsEnd& end, const CsvFile& file, bool saved,
                 Reporter& reporter) {
  const std::string count = std::to_string(RecordsCounted(end.recordNumber));
  if (!saved) {
    reporter.showMessage(MessageKind::Failure,
                         "Unable to write output file " + job.path +
                             "; what could be saved is in " + file.writtenTo(),
                         kUploadAbortedCaption);
    return 1;
  }
  if (end.linkLost) {
    reporter.showMessage(MessageKind::Failure,
                         "The upload ended on a link error after " + count +
                             " records; the records received were written to " + job.path,
                         kUploadAbortedCaption);
    return 1;
  }
  reporter.showMessage(MessageKind::Success, count + " records uploaded to " + job.path,
                       kUploadCompleteCaption);
  reporter.setProgressPosition(0);
  return 0;
}

}  // namespace

int UploadThreadProc(UploadJob job, Reporter& reporter, Clock& clock, std::string* failure,
                     UploadOutcome* outcome) {
  if (outcome) *outcome = UploadOutcome{};
  // Every way out below closes the port and the file and releases the record text.
  if (!job.port) return GiveUp(failure, "no port is open for the upload");
  BoardExchange exchange(*job.port, clock, nullptr, job.stop);
  ReplyBuffer reply;

  const Exchanged header = AskHeader(exchange, reply);
  if (!header) return GiveUp(failure, HeaderFailure(header.error));

  // The file is opened only now, so a board that fails the header leaves an existing file alone.
  // Its bytes normally go to the partial file beside it, which takes its name when the worker
  // ends. A second upload into the same file while this one runs is refused here, before its
  // records command.
  CsvFile file(job.stop);
  if (!file.create(job.path)) {
    job.port.reset();
    reporter.showMessage(MessageKind::Failure, kUnableToCreateFileText, kFileOpenErrorCaption);
    return GiveUp(failure, file.failure());
  }
  // Closes the file, giving the partial file its name. False when that failed.
  auto finishFile = [&] {
    const bool saved = file.close();
    if (outcome) outcome->fileWritten = saved;
    return saved;
  };
  const bool hasHeader = WriteHeaderLine(file, reply, header.count);

  // Before the records the file keeps its header line alone. A board that sent nothing to keep
  // (a silent one) leaves an existing file as it was, instead of emptying it.
  if (const Exchanged ack = AskRecords(exchange, reply); !ack) {
    std::string cause = RecordsFailure(ack.error);
    job.port.reset();
    if (!hasHeader) {
      file.discard();
    } else if (!finishFile()) {
      cause += "; the header line could not be written to " + job.path;
    }
    return GiveUp(failure, cause);
  }

  const RecordsEnd end = ReceiveRecords(exchange, reply, file, reporter);
  if (end.outOfMemory) {
    // Both released before the box, which holds this worker until it is dismissed. What came so
    // far is in the file.
    finishFile();
    job.port.reset();
    reporter.showMessage(MessageKind::Failure, "Memory allocation error", kUploadAbortedCaption);
    return GiveUp(failure, "");
  }

  // Everything received is in the file, also when the board was lost; it now takes its name.
  const bool saved = finishFile();
  job.port.reset();
  clock.sleepMs(board::kUploadFinishPauseMs);
  return ReportUpload(job, end, file, saved, reporter) == 0 ? 0 : GiveUp(failure, "");
}

}  // namespace doraviz
