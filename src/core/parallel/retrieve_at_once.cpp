#include "core/parallel/retrieve_at_once.h"

#include "core/parallel/run_at_once.h"
#include "core/retrieval/upload.h"

namespace doraviz {

namespace {

UploadResult UploadBoard(Environment& env, const std::string& port, const std::string& path,
                         int32_t progressHigh, Reporter& reporter) {
  UploadResult result;
  // A port that cannot be opened is named in the error already.
  std::optional<UploadJob> job =
      PrepareUpload(env, port, path, progressHigh, reporter, &result.failure);
  if (job) {
    std::string failure;
    result.code = UploadThreadProc(std::move(*job), reporter, env.clock, &failure);
    result.failure = failure.empty() ? "" : port + ": " + failure;
  }
  return result;
}

}  // namespace

std::vector<PortRetrieval> RetrieveAtOnce(Environment& env, const std::vector<std::string>& ports,
                                          RetrieveObserver& observer) {
  return RunAtOnce(ports.size(), [&](size_t i) {
    PortRetrieval retrieval;
    retrieval.probe = ProbePort(env, ports[i]);
    observer.probed(i, retrieval.probe);
    if (retrieval.probe.outcome != ProbeOutcome::Found || observer.stopRequested())
      return retrieval;

    const std::string& board = retrieval.probe.openedName;
    retrieval.status = AskBoardStatus(env, board, &retrieval.statusError);
    observer.statusEnded(i, retrieval.status, retrieval.statusError);
    if (!retrieval.status || observer.stopRequested()) return retrieval;

    const std::string path = observer.recordsPath(i, *retrieval.status);
    retrieval.upload =
        UploadBoard(env, board, path, retrieval.status->recordCount(), observer.reporter(i));
    observer.uploadEnded(i, *retrieval.upload);
    return retrieval;
  });
}

}  // namespace doraviz
