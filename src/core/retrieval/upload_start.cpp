#include "core/retrieval/upload.h"

#include "core/link/serial_link.h"
#include "core/platform/file_paths.h"
#include "core/platform/output_file.h"
#include "core/protocol/board_commands.h"

namespace doraviz {

std::optional<std::string> UploadPathProblem(const std::string& path) {
  std::optional<std::string> narrow = NarrowPathForm(path);
  if (!narrow)
    return "The file name cannot be written in the system's character set, so the records "
           "cannot be saved there: " +
           path;
  if (narrow->size() > kMaxUploadPathBytes)
    return "The file path is too long (" + std::to_string(narrow->size()) + " bytes; at most " +
           std::to_string(kMaxUploadPathBytes) + "), so the records cannot be saved there: " + path;
  return std::nullopt;
}

std::optional<UploadJob> PrepareUpload(Environment& env, std::string portName,
                                       const std::string& path, int32_t progressHigh,
                                       Reporter& reporter, std::string* error) {
  // Refused before the port is opened: nothing is ever written to a shortened path.
  if (std::optional<std::string> problem = UploadPathProblem(path)) {
    reporter.showMessage(MessageKind::Failure, *problem, kFileOpenErrorCaption);
    if (error) *error = *problem;
    return std::nullopt;
  }
  // No name, or a folder, can never take the records: said before the board is asked for
  // anything.
  if (path.empty()) {
    reporter.showMessage(MessageKind::Failure, kUnableToCreateFileText, kFileOpenErrorCaption);
    if (error) *error = "no file name was given";
    return std::nullopt;
  }
  if (IsFolder(path)) {
    reporter.showMessage(MessageKind::Failure, kUnableToCreateFileText, kFileOpenErrorCaption);
    if (error) *error = path + " is a folder";
    return std::nullopt;
  }
  PortHandle port = OpenBoardPort(env, portName, error);
  if (!port) return std::nullopt;
  port->setTimeouts(board::kUploadTimeouts);  // its outcome does not stop the upload

  reporter.setProgressRange(0, progressHigh);
  reporter.setProgressPosition(0);
  UploadJob job;
  job.port = std::move(port);
  job.path = path;
  job.stop = &env.stop;
  return job;
}

}  // namespace doraviz
