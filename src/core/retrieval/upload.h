#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/link/environment.h"
#include "core/link/stop_request.h"
#include "core/report/reporter.h"
#include "core/status/status_reply.h"

namespace doraviz {

// Single-byte file calls take a path of at most this many bytes.
inline constexpr size_t kMaxUploadPathBytes = 254;

inline constexpr const char* kUploadCompleteCaption = "Upload complete";
inline constexpr const char* kUploadAbortedCaption = "Upload aborted";
inline constexpr const char* kFileOpenErrorCaption = "File Open Error";
inline constexpr const char* kUnableToCreateFileText = "Unable to create output file";

// The most records an upload takes from a board whose capacity is not known: more than any board
// holds, so a board that never falls silent still ends.
inline constexpr int32_t kRecordsWithoutCapacity = 1000000;
// The most bytes a record takes, for the bound on a board that sends no record numbers at all.
inline constexpr int64_t kMaxRecordBytes = 1024;

// What a worker needs for one upload: the open port, set up for the upload, and the file's path
// (UTF-8), which the worker owns from its start to its end; and the stop of the environment the
// port was opened in, which its pauses and the file obey as the port does.
struct UploadJob {
  PortHandle port;
  std::string path;
  // The board's status just before the upload, when one was accepted: an upload that brings fewer
  // records than it reported is not complete, and one whose record numbers pass its capacity
  // (kRecordsWithoutCapacity without one) is a board that does not fall silent.
  std::optional<BoardStatus> board;
  const StopRequest* stop = nullptr;
};

// Why `path` cannot be used for the records file: its single-byte form is longer than 254 bytes,
// or a character in it has none. Nothing when it can be used.
std::optional<std::string> UploadPathProblem(const std::string& path);

// The part of "Retrieve Data" that runs before the worker, once a file has been chosen: refuses a
// path that cannot be used, telling the user why (caption "File Open Error"), and an empty path or
// a folder, with "Unable to create output file", before any port is opened; opens the port and sets
// the upload's time-outs; sets the progress range to 0..`progressHigh` and the position to 0.
// Nothing when the path was refused or the port cannot be opened (the windows show nothing for the
// latter; `error` says why).
std::optional<UploadJob> PrepareUpload(Environment& env, std::string portName,
                                       const std::string& path, int32_t progressHigh,
                                       Reporter& reporter, std::string* error = nullptr);

// What an upload left behind, for a caller that tells the operator itself.
struct UploadOutcome {
  bool fileWritten = false;  // the file holds the header line and every record received
  // The records are not all there: the file was left as it was, and what came is kept here (the
  // partial file beside it); empty when nothing was kept.
  std::string partialPath;
  bool stopped = false;         // the caller's stop ended the upload
  int32_t recordsReceived = 0;  // the records counted as their numbers came, as the message says
};

// The upload worker: "c#" and the header line, the file created, "d#" and its acknowledgement
// "%d:", the record text written as it arrives until the board falls silent while the progress
// moves with the record numbers, the port closed, and the outcome shown. Returns 0 after a
// complete upload and 1 after any failure. `failure` receives the cause of the failures the
// windows keep silent, and why the file could not be created.
//
// The file's name is given only to records that are all there: the board fell silent, with as
// many records as its status reported (when it reported any). Every other end after the board
// answered the header (the link lost, a stop, a board whose record numbers pass its capacity, fewer
// records than reported, a failed write) leaves the file exactly as it was, or absent, and keeps
// the records received, flushed, in the partial file beside it (PartialFileName), which the
// message names with the file and the reason. With no record received nothing is kept. A file
// written directly (a FIFO, a device, /dev/stdout) has no old content to keep: the bytes went in.
int UploadThreadProc(UploadJob job, Reporter& reporter, Clock& clock,
                     std::string* failure = nullptr, UploadOutcome* outcome = nullptr);

}  // namespace doraviz
