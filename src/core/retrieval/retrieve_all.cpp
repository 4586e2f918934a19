/*
 * Uploads the records of several boards side by side and keeps each board's path and outcome under
 * its port's index. The run sizes the per-port vectors first; then the worker of a board that
 * answered its status asks the observer for a path, uploads to it and hands back the result, which
 * feeds the ledger. Workers share the observer without a lock here, so each must touch its own
 * index alone and the vectors must not be resized meanwhile. The JSON members are written from
 * what was stored.
 */
#include "core/retrieval/retrieve_all.h"

#include "core/retrieval/records_file_name.h"
#include "core/retrieval/records_json.h"
#include "core/retrieval/upload.h"

namespace doraviz {

namespace {

UploadResult UploadBoard(Environment& env, const std::string& port, const std::string& path,
                         const StatusAnswer& status, Reporter& reporter) {
  UploadResult result;
  // A port that cannot be opened is named in the error already.
  std::optional<UploadJob> job =
      PrepareUpload(env, port, path, status.recordCount(), reporter, &result.failure);
  if (job) {
    // Set before the job is moved away: the upload counts as incomplete when, say, 98 records came
    // and this status reported 100.
    job->board = status.status;
    std::string failure;
    UploadOutcome outcome;
    result.code = UploadThreadProc(std::move(*job), reporter, env.clock, &failure, &outcome);
    // The cause is empty after a failure the reporter has already shown; it stays empty rather
    // than becoming a bare "<port>: ".
    result.failure = failure.empty() ? "" : port + ": " + failure;
    result.fileWritten = outcome.fileWritten;
    result.partialPath = outcome.partialPath;
    result.recordsReceived = outcome.recordsReceived;
  }
  return result;
}

}  // namespace

std::vector<PortRetrieval> RetrieveAtOnce(Environment& env, const std::vector<std::string>& ports,
                                          RetrieveObserver& observer) {
  return OnEveryBoardAtOnce(
      env, ports, observer, [&](size_t i, const std::string& board, const StatusAnswer& status) {
        const std::string path = observer.recordsPath(i, status);
        UploadResult upload = UploadBoard(env, board, path, status, observer.reporter(i));
        observer.uploadEnded(i, upload);
        return upload;
      });
}

const EveryBoardWords& RetrieveAllWords() {
  static const EveryBoardWords words{.failureCaption = kUploadAbortedCaption,
                                     .unended = "the upload did not end",
                                     .notStarted = "stopped before the upload",
                                     .working = "uploading",
                                     .unit = "records",
                                     .summary = "boards uploaded completely",
                                     .kept = "each board's file holds the records it received",
                                     .countFromStatus = true};
  return words;
}

RetrieveAll::RetrieveAll(std::string folder, const std::tm& started)
    : folder_(std::move(folder)), started_(started) {}

std::vector<PortEnd> RetrieveAll::run(Environment& env, const std::vector<PortIdentity>& ports,
                                      BoardLedger& ledger) {
  // All of this precedes the workers, whose callbacks use the ledger and index these vectors.
  ledger_ = &ledger;
  labels_ = BoardFileLabels(ports);
  paths_.assign(ports.size(), {});
  uploads_.assign(ports.size(), std::nullopt);
  return PortEnds(RetrieveAtOnce(env, PortNames(ports), *this));
}

std::string RetrieveAll::recordsPath(size_t index, const StatusAnswer& answer) {
  // Stored because the name finally chosen may carry a "-2", and the stop text and the JSON must
  // name that very file.
  paths_[index] = UnusedRecordsPath(
      InFolder(folder_, BoardFileName(labels_[index], StatusFileTypeName(answer), started_)));
  return paths_[index];
}

void RetrieveAll::uploadEnded(size_t index, const UploadResult& result) {
  uploads_[index] = result;
  if (result.code != 0) ledger().failWithCause(index, result.failure);
  // A stopped upload keeps what came under the partial file's name, as retrieve says when it is
  // stopped.
  ledger().keepAfterStop(
      index, !result.partialPath.empty()
                 ? "; the records received so far are in " + result.partialPath
             : result.fileWritten ? "; the records received so far were written to " + paths_[index]
                                  : "; no record was written");
}

void RetrieveAll::writeRunMembers(JsonWriter& json) const {
  json.member("folder", folder_);
}

void RetrieveAll::writeBoardMembers(size_t index, JsonWriter& json) const {
  // A port whose upload never began, a silent one for instance, gets no records members at all,
  // not null ones.
  if (index >= uploads_.size() || !uploads_[index]) return;
  const UploadResult& upload = *uploads_[index];
  WriteRecordsFileMembers(json, paths_[index], upload.fileWritten, upload.partialPath,
                          upload.recordsReceived);
}

}  // namespace doraviz
