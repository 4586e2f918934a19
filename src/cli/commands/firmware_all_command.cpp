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
#include "cli/firmware_check_options.h"
#include "cli/listed_ports.h"
#include "core/firmware/firmware_all.h"
#include "core/firmware/firmware_json.h"
#include "core/firmware/firmware_update.h"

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

  void checkStarted(size_t index) override {
    const BoardRow row = run_.table().row(index);
    run_.table().setStatus(index, row.type, row.count, "restarting");
  }

  void updateEnded(size_t index, const FirmwareResult& result) override {
    ledger().updateEnded(index, result, traces_);
    if (result.check) run_.table().finish(index, CheckRowState(*result.check));
  }

 private:
  // The row's last state once the board was checked.
  static std::string CheckRowState(const FirmwareCheck& check) {
    switch (check.outcome) {
      case FirmwareCheckOutcome::kNewVersion:
        return "runs " + FirmwareVersionText(*check.versionAfter);
      case FirmwareCheckOutcome::kSameVersion:
        return "failed: still runs " + FirmwareVersionText(*check.versionAfter);
      case FirmwareCheckOutcome::kUnknownBefore:
        return "runs " + FirmwareVersionText(*check.versionAfter) + ", before unknown";
      case FirmwareCheckOutcome::kStopped:
        return "stopped";
      case FirmwareCheckOutcome::kNoAnswer:
        break;
    }
    return "failed: did not come back";
  }

  const bool assumeYes_;
  BoardTraces traces_;
};

// After the run's own lines: each checked board's line ("PORT: Firmware Check: now runs version
// 2.00 (was 1.04)") and the check's summary, on stdout (stderr under --json). The run succeeds only
// when every board found came back with a new version.
int ReportChecks(const std::vector<std::string>& ports, const std::vector<PortFirmware>& boards,
                 const FirmwareCheckTiming& timing, int code) {
  for (size_t i = 0; i < boards.size(); ++i) {
    const std::optional<FirmwareResult>& result = boards[i].result;
    if (!result || !result->check) continue;
    std::fprintf(TextOut(), "%s: %s: %s\n", ports[i].c_str(), kFirmwareCheckCaption,
                 FirmwareCheckText(*result->check, timing).c_str());
  }
  if (!AnyBoardChecked(boards)) return code;
  std::fprintf(TextOut(), "%s: %s\n", kFirmwareCheckCaption, FirmwareCheckSummary(boards).c_str());
  std::fflush(TextOut());
  if (code != kSuccess) return code;
  return EveryBoardTookNewFirmware(boards) ? kSuccess : kFailure;
}

int RunFirmwareAll(Environment& env, const CommandArgs& args) {
  const std::optional<SplitArgs> split = SplitCommandArgs(args, 1,
                                                          {{"--yes"},
                                                           {"--trace-dir", true},
                                                           {kOnlyOption, true},
                                                           {kReportOption, true},
                                                           kNoCheckOption,
                                                           kCheckFirstOption,
                                                           kCheckLimitOption});
  if (!split) return kUsage;
  if (split->has(kReportOption) && split->value(kReportOption).empty())
    return NoteUsageFault("--report needs a file");
  std::optional<FirmwareCheckTiming> checkTiming;
  if (!FirmwareCheckFromArgs(*split, checkTiming)) return kUsage;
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
  const std::vector<PortFirmware> boards =
      UpdateFirmwareAtOnce(env, ports, *image, observer, checkTiming);
  int code = run.finish(boards);
  if (checkTiming) code = ReportChecks(ports, boards, *checkTiming, code);
  if (!document.wanted()) return code;
  // Each board's version check, when one was made.
  const auto checkMembers = [&](size_t i, JsonWriter& json) {
    const std::optional<FirmwareResult>& result = boards[i].result;
    WriteFirmwareCheckMembers(json, result && result->check ? &*result->check : nullptr);
  };
  return document.end(code, BoardEntries(*chosen, boards, run, checkMembers),
                      CountsOf(run.result()), runMembers);
}

}  // namespace

extern const Command kFirmwareAllCommand{
    "firmware-all",
    "firmware-all IMAGE [--trace-dir DIR] [--yes] [--only PATTERN] [--report FILE] [--no-check] "
    "[--check-first MS] [--check-limit MS]  a firmware image to every board at once, then each "
    "board's version read back once it has restarted",
    RunFirmwareAll};

}  // namespace doraviz::cli
