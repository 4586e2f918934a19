#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/link/environment.h"
#include "core/report/reporter.h"

namespace doraviz {

// Single-byte file calls take a path of at most this many bytes.
inline constexpr size_t kMaxUploadPathBytes = 254;

inline constexpr const char* kUploadCompleteCaption = "Upload complete";
inline constexpr const char* kUploadAbortedCaption = "Upload aborted";
inline constexpr const char* kFileOpenErrorCaption = "File Open Error";
inline constexpr const char* kUnableToCreateFileText = "Unable to create output file";

// What a worker needs for one upload: the open port, set up for the upload, and the file's path
// (UTF-8), which the worker owns from its start to its end; and the stop of the environment the
// port was opened in, which its pauses and the file obey as the port does.
struct UploadJob {
  PortHandle port;
  std::string path;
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
};

// The upload worker: "c#" and the header line, the file created, "d#" and its acknowledgement
// "%d:", the record text written as it arrives until the board falls silent while the progress
// moves with the record numbers, the port closed, and the outcome shown. Returns 0 after a
// complete upload and 1 after any failure. A board lost in the middle of the data still gets
// every byte received written, and is reported as an aborted upload. `failure` receives the cause
// of the failures the windows keep silent, and why the file could not be created.
//
// The bytes go to "<path>.part" as they come (see CsvFile for the files written in place), and it
// takes the file's name, once flushed to the disk, when the worker ends, whatever the outcome: an
// upload that failed or was interrupted part way replaces the file with the records received, which
// is what the operator chose when confirming the replace. Only a process that dies leaves the old
// file, with every byte received in the partial file beside it. A failed upload with nothing to
// keep (a board that sent no header line and no acknowledgement) leaves the file as it was.
int UploadThreadProc(UploadJob job, Reporter& reporter, Clock& clock,
                     std::string* failure = nullptr, UploadOutcome* outcome = nullptr);

}  // namespace doraviz
