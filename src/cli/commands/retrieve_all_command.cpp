// retrieve-all: every board on every port, probed, asked and uploaded at the same time, each into
// a file of its own.
#include <ctime>
#include <optional>
#include <string>

#include "cli/all_boards_run.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/every_board_document.h"
#include "cli/listed_ports.h"
#include "core/retrieval/board_file_names.h"
#include "core/retrieval/records_file_name.h"
#include "core/retrieval/records_json.h"
#include "core/retrieval/retrieve_all.h"
#include "core/retrieval/upload.h"

namespace doraviz::cli {

namespace {

// What retrieve-all adds to the AllBoardsRun its workers report to: each board's records file, and
// what it holds after a stop.
class RetrieveAllObserver final : public AllBoardsObserver<RetrieveObserver> {
 public:
  RetrieveAllObserver(AllBoardsRun& run, const std::vector<PortIdentity>& ports,
                      const std::string& folder)
      : AllBoardsObserver(run),
        folder_(folder),
        labels_(BoardFileLabels(ports)),
        started_(LocalTimeNow()),
        paths_(ports.size()),
        results_(ports.size()) {}

  const UploadResult& result(size_t index) const { return results_[index]; }

  std::string recordsPath(size_t index, const StatusAnswer& answer) override {
    // A file already there is never replaced.
    paths_[index] = UnusedRecordsPath(
        InFolder(folder_, BoardFileName(labels_[index], StatusFileTypeName(answer), started_)));
    return paths_[index];
  }

  const std::string& path(size_t index) const { return paths_[index]; }

  void uploadEnded(size_t index, const UploadResult& result) override {
    results_[index] = result;
    if (result.code != 0) ledger().failWithCause(index, result.failure);
    // A stopped upload keeps what came under the partial file's name, as retrieve says when it is
    // stopped.
    ledger().keepAfterStop(
        index,
        !result.partialPath.empty() ? "; the records received so far are in " + result.partialPath
        : result.fileWritten ? "; the records received so far were written to " + paths_[index]
                             : "; no record was written");
  }

 private:
  const std::string folder_;
  const std::vector<BoardFileLabel> labels_;
  const std::tm started_;
  std::vector<std::string> paths_;     // each board's records file, set by its worker alone
  std::vector<UploadResult> results_;  // each board's upload, set by its worker alone
};

int RunRetrieveAll(Environment& env, const CommandArgs& words) {
  const std::optional<SplitArgs> split =
      SplitCommandArgs(words, 1, {{kOnlyOption, true}, {kReportOption, true}});
  if (!split) return kUsage;
  const std::optional<std::string> only = OnlyPattern(*split);
  if (split->has(kOnlyOption) && !only) return NoteUsageFault("--only needs a pattern");
  if (split->has(kReportOption) && split->value(kReportOption).empty())
    return NoteUsageFault("--report needs a file");
  const std::string& folder = split->positional[0];
  RunDocument document("retrieve-all", split->value(kReportOption));
  const auto runMembers = [&](JsonWriter& json) { json.member("folder", folder); };
  if (!MakeFolder(folder)) return document.endEarly(kFailure, "", runMembers);

  const std::optional<std::vector<PortIdentity>> chosen = BoardPorts(env, only);
  if (!chosen) return document.endEarly(kFailure, "", runMembers);
  const std::vector<std::string> ports = PortNames(*chosen);
  AllBoardsRun run(ports, RetrieveAllWords(), /*namesBoards=*/false);
  RetrieveAllObserver observer(run, *chosen, folder);
  const auto boards = RetrieveAtOnce(env, ports, observer);
  const int code = run.finish(boards);
  if (!document.wanted()) return code;
  const std::vector<BoardEntry> entries =
      BoardEntries(*chosen, boards, run, [&](size_t i, JsonWriter& json) {
        const UploadResult& result = observer.result(i);
        WriteRecordsFileMembers(json, observer.path(i), result.fileWritten, result.partialPath,
                                result.recordsReceived);
      });
  return document.end(code, entries, CountsOf(run.result()), runMembers);
}

}  // namespace

extern const Command kRetrieveAllCommand{
    "retrieve-all",
    "retrieve-all DIR [--only PATTERN] [--report FILE]  upload every board at once into DIR",
    RunRetrieveAll};

}  // namespace doraviz::cli
