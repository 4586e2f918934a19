#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/every_board/each_board_at_once.h"
#include "core/every_board/every_board_operation.h"
#include "core/link/environment.h"
#include "core/link/port_identity.h"
#include "core/link/stop_request.h"
#include "core/probe/probe_boards.h"
#include "core/report/reporter.h"
#include "core/retrieval/board_file_names.h"
#include "core/status/status_query.h"

namespace doraviz {

// How one board's upload ended: UploadThreadProc's exit code (0 complete, 1 any failure) and, for
// a failure, its cause as PrepareUpload or UploadThreadProc gave it, with the port in front where
// it is not already named ("<port>: the board did not acknowledge the records command"). Most
// failures are told to the reporter as well; those the windows keep silent are told only here.
struct UploadResult {
  int code = 1;
  std::string failure;
  bool fileWritten = false;  // the file holds the header line and every record received
  // The records were not all there: the file was left as it was and what came is here (the
  // partial file beside it); empty when nothing was kept.
  std::string partialPath;
  int32_t recordsReceived = 0;
};

using PortRetrieval = BoardAtOnce<UploadResult>;

// What a caller of RetrieveAtOnce gives every port's worker, beside the probe and status of
// BoardsObserver. Each call comes from the worker of that port.
class RetrieveObserver : public BoardsObserver {
 public:
  // The records file (UTF-8 path) for the board on port `index`.
  virtual std::string recordsPath(size_t index, const StatusAnswer& answer) = 0;
  // The reporter of that board's upload: its own, called from its worker alone.
  virtual Reporter& reporter(size_t index) = 0;
  // The upload of port `index` has ended.
  virtual void uploadEnded(size_t index, const UploadResult& result) = 0;
};

// Every board on `ports`, at the same time (OnEveryBoardAtOnce): one worker per port runs the probe
// of Find Boards (ProbePort), then, where a board answered, the status exchange (AskBoardStatus)
// and, when that got an answer, exactly the single-board upload (PrepareUpload, UploadThreadProc)
// with the status's record count as the progress range. No port waits for another: a board's upload
// starts while silent ports are still being probed. No program-wide variable is touched; the serial
// system and the clock are shared and safe to share, and each worker owns its port and its file.
// Returns when every worker has ended, with what became of each port in the order of `ports`.
std::vector<PortRetrieval> RetrieveAtOnce(Environment& env, const std::vector<std::string>& ports,
                                          RetrieveObserver& observer);

// The words of retrieve-all and All Boards' Retrieve All.
const EveryBoardWords& RetrieveAllWords();

// Every board's records uploaded at once (RetrieveAtOnce), each into a file of its own in `folder`,
// named for its board and the run's start (BoardFileName) at a name where neither it nor its
// partial file stands yet (UnusedRecordsPath): a run never replaces a file.
class RetrieveAll final : public EveryBoardOperation, private LedgerObserver<RetrieveObserver> {
 public:
  // `started`: the one time stamp of every file of the run.
  RetrieveAll(std::string folder, const std::tm& started);

  const char* command() const override { return "retrieve-all"; }
  const EveryBoardWords& words() const override { return RetrieveAllWords(); }
  std::vector<PortEnd> run(Environment& env, const std::vector<PortIdentity>& ports,
                           BoardLedger& ledger) override;
  void writeRunMembers(JsonWriter& json) const override;
  void writeBoardMembers(size_t index, JsonWriter& json) const override;

  const std::string& folder() const { return folder_; }

 private:
  std::string recordsPath(size_t index, const StatusAnswer& answer) override;
  void uploadEnded(size_t index, const UploadResult& result) override;

  const std::string folder_;
  const std::tm started_;
  std::vector<BoardFileLabel> labels_;                // what names each port's file
  std::vector<std::string> paths_;                    // each board's file, set by its worker alone
  std::vector<std::optional<UploadResult>> uploads_;  // each board's upload, likewise
};

}  // namespace doraviz
