// firmware-all: one firmware image, checked once, to every board on every port at the same time,
// each board's exchange traced into a file of its own on request.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "cli/all_boards_run.h"
#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/every_board_document.h"
#include "cli/listed_ports.h"
#include "core/manage/firmware_update.h"
#include "core/parallel/firmware_at_once.h"

namespace doraviz::cli {

namespace {

// What firmware-all adds to the AllBoardsRun its workers report to: each board's row counts the
// image bytes sent, and each board's exchange is traced into a file of its own on request.
class FirmwareAllObserver final : public AllBoardsObserver<FirmwareObserver> {
 public:
  FirmwareAllObserver(AllBoardsRun& run, const std::vector<PortIdentity>& ports,
                      const std::string& traceFolder, bool assumeYes)
      : AllBoardsObserver(run), assumeYes_(assumeYes), traces_(traceFolder, ports, LocalTimeNow()) {
    // The image was checked before any board was touched; a question a board's update asked
    // after that gets the safe answer, unless the operator gave --yes.
    ledger().answerEveryQuestion(assumeYes);
  }

  // On a terminal the operator is asked, unless --yes answered already; elsewhere (a script) the
  // update goes on, as a damaged image does only with --yes.
  bool updateConfirmed(const std::string& question) override {
    if (assumeYes_ || !StdinIsTerminal() || !StderrIsTerminal()) return true;
    bool yes = false;
    run_.table().printAbove([&] { yes = AskOnTerminal(question, kFirmwareCaption); });
    return yes;
  }

  LinkLog* traceLog(size_t index, const StatusAnswer& status) override {
    return ledger().updateStarts(index, status, traces_);
  }

  void updateEnded(size_t index, const FirmwareResult& result) override {
    ledger().updateEnded(index, result, traces_);
  }

 private:
  const bool assumeYes_;
  BoardTraces traces_;
};

int RunFirmwareAll(Environment& env, const CommandArgs& args) {
  const std::optional<SplitArgs> split = SplitCommandArgs(
      args, 1, {{"--yes"}, {"--trace-dir", true}, {kOnlyOption, true}, {kReportOption, true}});
  if (!split) return kUsage;
  if (split->has(kReportOption) && split->value(kReportOption).empty())
    return NoteUsageFault("--report needs a file");
  const std::optional<std::string> only = OnlyPattern(*split);
  if (split->has(kOnlyOption) && !only) return NoteUsageFault("--only needs a pattern");
  const std::string traceFolder = split->value("--trace-dir");
  if (split->has("--trace-dir") && traceFolder.empty())
    return NoteUsageFault("--trace-dir needs a folder");
  const bool assumeYes = split->has("--yes");
  const std::string& imagePath = split->positional[0];

  // The image is read and checked once, and a bad checksum asked about once, before any port is
  // touched; every board is sent the bytes that were checked. Once every board's status is in,
  // the boards and the image are named in one question.
  CliReporter reporter;
  reporter.assumeYes(assumeYes);
  const std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, imagePath);
  RunDocument document("firmware-all", split->value(kReportOption));
  // The image sent is the run's: every board is sent the same bytes.
  const auto runMembers = [&](JsonWriter& json) {
    WriteFirmwareImageMembers(json, imagePath, image ? &*image : nullptr);
  };
  if (!image) return document.endEarly(kFailure, reporter.lastLine(), runMembers);
  if (!traceFolder.empty() && !MakeFolder(traceFolder))
    return document.endEarly(kFailure, "", runMembers);

  const std::optional<std::vector<PortIdentity>> chosen = BoardPorts(env, only);
  if (!chosen) return document.endEarly(kFailure, "", runMembers);
  const std::vector<std::string> ports = PortNames(*chosen);
  AllBoardsRun run(ports, FirmwareAllWords(), /*namesBoards=*/true,
                   static_cast<int32_t>(image->bytes.size()));
  FirmwareAllObserver observer(run, *chosen, traceFolder, assumeYes);
  const auto boards = UpdateFirmwareAtOnce(env, ports, *image, observer);
  const int code = run.finish(boards);
  if (!document.wanted()) return code;
  return document.end(code, BoardEntries(*chosen, boards, run, {}), CountsOf(run.result()),
                      runMembers);
}

}  // namespace

extern const Command kFirmwareAllCommand{
    "firmware-all",
    "firmware-all IMAGE [--trace-dir DIR] [--yes] [--only PATTERN] [--report FILE]  a firmware "
    "image to every board at once",
    RunFirmwareAll};

}  // namespace doraviz::cli
