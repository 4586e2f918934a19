#include "core/retrieval/retrieve_all.h"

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
    job->board = status.status;
    std::string failure;
    UploadOutcome outcome;
    result.code = UploadThreadProc(std::move(*job), reporter, env.clock, &failure, &outcome);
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

}  // namespace doraviz
