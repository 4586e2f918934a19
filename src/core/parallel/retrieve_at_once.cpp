#include "parallel/retrieve_at_once.h"

#include "parallel/run_at_once.h"
#include "retrieval/upload.h"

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
    PortRetrieval port;
    port.probe = ProbePort(env.serial, ports[i]);
    observer.probed(i, port.probe);
    if (port.probe.outcome != ProbeOutcome::Found || observer.stopRequested()) return port;

    const std::string& board = port.probe.openedName;
    port.status = AskBoardStatus(env, board, &port.statusError);
    observer.statusEnded(i, port.status, port.statusError);
    if (!port.status || observer.stopRequested()) return port;

    const std::string path = observer.recordsPath(i, *port.status);
    port.upload = UploadBoard(env, board, path, port.status->recordCount(), observer.reporter(i));
    observer.uploadEnded(i, *port.upload);
    return port;
  });
}

}  // namespace doraviz
