/*
 * Keeps one trace file per port for an update of many boards, opened and closed by port index. All
 * slots exist from construction, so each worker touches only its own and the vector never moves
 * under another. Without a folder, the boards share one discarding log.
 */
#include "core/firmware/board_traces.h"

#include <cstdio>
#include <utility>

#include "core/platform/file_paths.h"
#include "core/retrieval/records_file_name.h"

namespace doraviz {

BoardTraces::BoardTraces(std::string folder, const std::vector<PortIdentity>& ports,
                         const std::tm& started)
    : folder_(std::move(folder)),
      labels_(BoardFileLabels(ports)),
      started_(started),
      traces_(ports.size()) {}

LinkLog* BoardTraces::open(size_t index, const StatusAnswer& status, std::string* failure) {
  if (folder_.empty()) return &noTrace_;
  Trace& trace = traces_[index];
  std::string why;
  std::FILE* file = CreateUnusedFile(
      InFolder(folder_,
               BoardFileName(labels_[index], StatusFileTypeName(status), started_, ".trace")),
      &trace.path, &why);
  if (!file) {
    if (failure) *failure = trace.path + ": the trace file cannot be created: " + why;
    return nullptr;
  }
  trace.file = std::make_unique<TraceFile>(file);
  return trace.file.get();
}

std::optional<std::string> BoardTraces::close(size_t index) {
  Trace& trace = traces_[index];
  // A port that never had a file counts as closed well, so callers need not track whether open()
  // succeeded.
  if (!trace.file || trace.file->close()) return std::nullopt;
  return trace.path + ": the trace could not be written";
}

}  // namespace doraviz
