#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/link/port_identity.h"
#include "core/protocol/link_trace.h"
#include "core/protocol/trace_file.h"
#include "core/retrieval/board_file_names.h"
#include "core/status/status_query.h"

namespace doraviz {

// The trace files of one update of every board at once: one per board, in one folder, named as
// the board's records file would be (BoardFileName) but ending ".trace", each made at a name
// nothing stood at, so never one another user put there first. A board's trace is its worker's
// alone.
class BoardTraces {
 public:
  // `folder` empty: no board's exchange is kept (its log discards every entry).
  BoardTraces(std::string folder, const std::vector<PortIdentity>& ports, const std::tm& started);

  // The log of the board on port `index` that gave `status`; nothing, with `failure` ("PATH: the
  // trace file cannot be created: WHY"), when its file cannot be made.
  LinkLog* open(size_t index, const StatusAnswer& status, std::string* failure);
  // Closes the board's trace: "PATH: the trace could not be written" when an entry or the close
  // failed; nothing otherwise.
  std::optional<std::string> close(size_t index);

 private:
  struct Trace {
    std::unique_ptr<TraceFile> file;
    std::string path;
  };

  const std::string folder_;
  const std::vector<BoardFileLabel> labels_;  // what names each port's file
  const std::tm started_;                     // the one time stamp of every file of the run
  DiscardedLog noTrace_;
  std::vector<Trace> traces_;
};

}  // namespace doraviz
