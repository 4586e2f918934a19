/*
 * Runs the single-board upload for each entry through RunAtOnce, reading `uploads` from all
 * workers, so every entry needs a non-null reporter.
 */
#include "parallel/upload_at_once.h"

#include "parallel/run_at_once.h"
#include "retrieval/upload.h"

namespace doraviz {

std::vector<UploadResult> UploadAtOnce(Environment& env, const std::vector<BoardUpload>& uploads) {
  return RunAtOnce(uploads.size(), [&](size_t i) {
    const BoardUpload& upload = uploads[i];
    UploadResult result;
    std::optional<UploadJob> job =
        PrepareUpload(env, upload.port, upload.path, upload.progressHigh, *upload.reporter,
                      &result.failure);  // names the port already
    if (job) {
      std::string failure;
      result.code = UploadThreadProc(std::move(*job), *upload.reporter, env.clock, &failure);
      result.failure = failure.empty() ? "" : upload.port + ": " + failure;
    }
    // Also called when the port could not be opened; calling an empty std::function would throw.
    if (upload.onEnd) upload.onEnd(result);
    return result;
  });
}

}  // namespace doraviz
