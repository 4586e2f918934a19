#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "core/protocol/board_commands.h"
#include "core/protocol/board_exchange.h"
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
  bool numberSeen = false;   // a record number was taken from the text
  int64_t bytes = 0;         // record text received
  int64_t rawBytes = 0;      // bytes received, those after a zero byte too
  bool linkLost = false;     // a read failed: the board is gone, or the upload was stopped
  bool outOfMemory = false;  // memory ran out; the reading stopped there
  bool pastBound = false;    // the board sent more than it can hold
};

// The record text, until a read brings nothing (the board fell silent), fails (it is gone), a
// write to the file fails, or the board sends more than `recordBound` records can be. Each chunk
// goes to the file as it comes, and the progress moves with the record numbers.
RecordsEnd ReceiveRecords(BoardExchange& exchange, ReplyBuffer& reply, CsvFile& file,
                          Reporter& reporter, int32_t recordBound) {
  RecordsEnd end;
  RecordText data;
  const int64_t byteBound = static_cast<int64_t>(recordBound) * kMaxRecordBytes;
  // Nothing here holds the text, so memory can run out only in what a chunk is handed to (the
  // reporter's progress, say). That stops the upload with the records so far in the file, and
  // the caller says "Memory allocation error".
  try {
    for (;;) {
      const Exchanged chunk = exchange.receive(reply, board::kDataReadSize);
      if (chunk.count > 0) {
        // A failure stays with the file and is reported at the end.
        const std::string_view text = data.append(AsText(reply.data(), chunk.count));
        end.bytes += static_cast<int64_t>(text.size());
        end.rawBytes += chunk.count;
        // A file that takes no more (a full disk, a reader that left) ends the reading: the
        // failure is reported at the end.
        if (!file.write(text)) return end;
        if (chunk) exchange.pause(board::kChunkPauseMs);
        if (std::optional<int32_t> number = data.recordNumber()) {
          end.recordNumber = *number;
          end.numberSeen = true;
          reporter.setProgressPosition(RecordsCounted(end.recordNumber));
        }
        // Numbered from 0, so the last record a full board holds is numbered one below its
        // capacity.
        if ((end.numberSeen && end.recordNumber >= recordBound) || end.rawBytes > byteBound) {
          end.pastBound = true;
          return end;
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

// The records as the operator counts them: none when no record number came.
int32_t RecordsReceived(const RecordsEnd& end) {
  return end.numberSeen ? RecordsCounted(end.recordNumber) : 0;
}

// The most records the board can hold, as its status said, or the bound for a board that gave
// none.
int32_t RecordBound(const UploadJob& job) {
  return job.board && job.board->recordCapacity > 0 ? job.board->recordCapacity
                                                    : kRecordsWithoutCapacity;
}

// Why the records that came are not all there; nothing when they are.
std::optional<std::string> WhyNotComplete(const UploadJob& job, const RecordsEnd& end,
                                          bool stopped) {
  if (stopped) return std::string("the upload was stopped");
  if (end.outOfMemory) return std::string("memory ran out");
  if (end.linkLost) return std::string("the link was lost (board unplugged?)");
  if (end.pastBound) {
    if (job.board && job.board->recordCapacity > 0)
      return "the board sent more records than its capacity of " +
             std::to_string(job.board->recordCapacity) + " (a board that does not fall silent)";
    return "the board sent more than " + std::to_string(kRecordsWithoutCapacity) +
           " records, more than a board holds (a board that does not fall silent)";
  }
  // A count of 0 is a board with no records, or a rejected reply: nothing to compare with.
  if (job.board && job.board->recordCount > 0 && RecordsReceived(end) < job.board->recordCount)
    return "the board holds " + std::to_string(job.board->recordCount) + " records and " +
           std::to_string(RecordsReceived(end)) + " came";
  return std::nullopt;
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
  reporter.showMessage(MessageKind::Success, count + " records uploaded to " + job.path,
                       kUploadCompleteCaption);
  reporter.setProgressPosition(0);
  return 0;
}

// What became of the records of an upload that ended before they were all there, in words: the
// file the operator named and where the records received are.
std::string WhatWasKept(const UploadJob& job, const std::string& kept, bool direct,
                        int64_t recordBytes) {
  if (direct) return "the records received were written to " + job.path;
  if (kept.empty())
    return job.path + " was left as it was; " +
           (recordBytes > 0 ? "the records received could not be kept" : "no record was received");
  return job.path + " was left as it was; the records received are in " + kept;
}

}  // namespace

int UploadThreadProc(UploadJob job, Reporter& reporter, Clock& clock, std::string* failure,
                     UploadOutcome* outcome) {
  if (outcome) *outcome = UploadOutcome{};
  auto stopped = [&] { return job.stop && job.stop->requested(); };
  // Every way out below closes the port and the file and releases the record text.
  if (!job.port) return GiveUp(failure, "no port is open for the upload");
  BoardExchange exchange(*job.port, clock, nullptr, job.stop);
  ReplyBuffer reply;

  const Exchanged header = AskHeader(exchange, reply);
  if (!header) {
    if (outcome) outcome->stopped = stopped();
    return GiveUp(failure, HeaderFailure(header.error));
  }

  // The file is opened only now, so a board that fails the header leaves an existing file alone.
  // Its bytes go to the partial file beside it, which takes its name only once every record came.
  // A second upload into the same file while this one runs is refused here, before its records
  // command.
  CsvFile file(job.stop);
  if (!file.create(job.path)) {
    job.port.reset();
    reporter.showMessage(MessageKind::Failure, kUnableToCreateFileText, kFileOpenErrorCaption);
    return GiveUp(failure, file.failure());
  }
  WriteHeaderLine(file, reply, header.count);

  // A board that does not send its records leaves the file as it was: a header line alone is no
  // records file.
  if (const Exchanged ack = AskRecords(exchange, reply); !ack) {
    job.port.reset();
    if (file.writesDirectly())
      file.close();
    else
      file.discard();
    if (outcome) outcome->stopped = stopped();
    return GiveUp(failure, RecordsFailure(ack.error));
  }

  const RecordsEnd end = ReceiveRecords(exchange, reply, file, reporter, RecordBound(job));
  if (outcome) outcome->recordsReceived = RecordsReceived(end);
  job.port.reset();
  const std::optional<std::string> why = WhyNotComplete(job, end, stopped());
  if (why) {
    // Not all there: the name stays with what it named, and what came is kept beside it.
    const bool direct = file.writesDirectly();
    std::string kept;
    if (direct)
      file.close();
    else if (end.bytes > 0)
      kept = file.keepUnfinished();
    else
      file.discard();
    if (outcome) {
      outcome->partialPath = kept;
      outcome->fileWritten = direct;
      outcome->stopped = stopped();
    }
    const std::string what = WhatWasKept(job, kept, direct, end.bytes);
    if (end.outOfMemory) {
      reporter.showMessage(MessageKind::Failure, "Memory allocation error; " + what,
                           kUploadAbortedCaption);
      return GiveUp(failure, "");
    }
    clock.sleepMs(board::kUploadFinishPauseMs);
    reporter.showMessage(MessageKind::Failure,
                         "The upload ended after " + std::to_string(RecordsReceived(end)) +
                             " records: " + *why + "; " + what,
                         kUploadAbortedCaption);
    return GiveUp(failure, "");
  }

  // Every record came; the file now takes its name.
  const bool saved = file.close();
  if (outcome) outcome->fileWritten = saved;
  if (!saved && outcome && file.writtenTo() != job.path) outcome->partialPath = file.writtenTo();
  clock.sleepMs(board::kUploadFinishPauseMs);
  return ReportUpload(job, end, file, saved, reporter) == 0 ? 0 : GiveUp(failure, "");
}

}  // namespace doraviz
