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
  const std::optional<EveryBoardOptions> options = TakeEveryBoardOptions(*split);
  if (!options) return kUsage;
  std::optional<FirmwareCheckTiming> checkTiming;
  if (!FirmwareCheckFromArgs(*split, checkTiming)) return kUsage;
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
  std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, imagePath);
  RunDocument document("firmware-all", options->reportPath);
  if (!image)
    return document.endEarly(kFailure, reporter.lastLine(), [&](JsonWriter& json) {
      WriteFirmwareImageMembers(json, imagePath, nullptr);
    });
  FirmwareAll update(std::move(*image), imagePath, traceFolder, LocalTimeNow(), checkTiming);
  if (!traceFolder.empty() && !MakeFolder(traceFolder))
    return document.endEarly(kFailure, "", update);

  const std::optional<std::vector<PortIdentity>> chosen = BoardPorts(env, options->only);
  if (!chosen) return document.endEarly(kFailure, "", update);
  AllBoardsRun run(PortNames(*chosen), update.words(), /*namesBoards=*/true, update.rowTotal());
  run.assumeYes(assumeYes);
  const int code = run.run(env, *chosen, update);
  return document.end(code, *chosen, run.result(), update);
}

}  // namespace

extern const Command kFirmwareAllCommand{
    "firmware-all",
    "firmware-all IMAGE [--trace-dir DIR] [--yes] [--only PATTERN] [--report FILE] [--no-check] "
    "[--check-first MS] [--check-limit MS]  a firmware image to every board at once, then each "
    "board's version read back once it has restarted",
    RunFirmwareAll};

}  // namespace doraviz::cli
