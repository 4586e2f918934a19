#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/environment.h"
#include "report/reporter.h"

namespace doraviz {

// How one board's upload ended: UploadThreadProc's exit code (0 complete, 1 any failure) and, for
// a failure, its cause as "<port>: <cause>" (the port could not be opened, the board did not
// acknowledge, ...). Most failures are told to the reporter as well; those the windows keep
// silent are told only here.
struct UploadResult {
  int code = 1;
  std::string failure;
};

// One board's part in an upload of several boards at once.
struct BoardUpload {
  std::string port;              // the port the board was found on
  std::string path;              // its records file (UTF-8)
  int32_t progressHigh = 0;      // the progress range: the record count from its status
  Reporter* reporter = nullptr;  // this board's own, called from its worker alone
  // Called on the board's worker as it ends, before the others may have; may be empty.
  std::function<void(const UploadResult&)> onEnd;
};

// Uploads every board of `uploads` at the same time, one worker per board, each exactly the
// single-board upload: PrepareUpload, then UploadThreadProc with the board's own reporter. The
// boards share nothing but the serial system and the clock, which are safe to share: each worker
// owns its port and its file. Returns when every worker has ended, with the results in order.
std::vector<UploadResult> UploadAtOnce(Environment& env, const std::vector<BoardUpload>& uploads);

}  // namespace doraviz
