// firmware: an EEPROM image to the board's loader, with the link trace written to a file on
// request.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/firmware_check_options.h"
#include "cli/stop_signals.h"
#include "core/link/trace_file.h"
#include "core/manage/firmware_check.h"
#include "core/manage/firmware_update.h"
#include "core/platform/file_paths.h"
#include "core/status/status_query.h"

namespace doraviz::cli {

namespace {

// After the burn: the board's restart and its version, the second outcome line ("Firmware Check:
// now runs version 2.00 (was 1.04)", on stdout when it took the new firmware, else on stderr).
int ReportCheck(Environment& env, const std::string& portName, std::optional<int32_t> before,
                std::chrono::nanoseconds burnSentAt, const FirmwareCheckTiming& timing) {
  TellCheckWaiting(timing);
  const FirmwareCheck check = CheckFirmwareAfterBurn(env, portName, before, burnSentAt, timing);
  if (check.outcome == FirmwareCheckOutcome::kStopped || Interrupted()) {
    ReportInterrupted(kFirmwareCheckCaption,
                      "the board was sent the burn command; the check was not finished and its "
                      "version was not read back (ask its status once it has restarted)");
    return kFailure;
  }
  std::FILE* out = check.tookNewFirmware() ? stdout : stderr;
  std::fprintf(out, "%s: %s\n", kFirmwareCheckCaption, FirmwareCheckText(check, timing).c_str());
  return check.tookNewFirmware() ? kSuccess : kFailure;
}

int RunFirmware(Environment& env, const CommandArgs& args) {
  const std::optional<SplitArgs> split = SplitCommandArgs(
      args, 2,
      {{"--yes"}, {"--trace", true}, kNoCheckOption, kCheckFirstOption, kCheckLimitOption});
  if (!split) return kUsage;
  std::optional<FirmwareCheckTiming> checkTiming;
  if (!FirmwareCheckFromArgs(*split, checkTiming)) return kUsage;
  const std::vector<std::string>& positional = split->positional;
  const std::string tracePath = split->value("--trace");
  const bool assumeYes = split->has("--yes");
  if (!tracePath.empty() && tracePath == positional[1]) return kUsage;

  std::string portName = positional[0];
  const std::string boardPort = positional[0];
  // Messages as the windows word them: the closing success on stdout, everything else (failures,
  // the checksum note, the question) on stderr.
  CliReporter reporter;
  reporter.assumeYes(assumeYes);
  // The image is read and checked once, before the port is opened; the board is sent the bytes
  // that were checked.
  std::string portError;
  const std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, positional[1]);
  PortHandle port;
  if (image)
    port = OpenFirmwarePort(env, reporter, portName, static_cast<int32_t>(image->bytes.size()),
                            &portError);
  if (!port) {
    if (Interrupted())
      ReportInterrupted(kFirmwareCaption, "nothing was sent to the board");
    else if (!portError.empty())
      std::fprintf(stderr, "%s\n", portError.c_str());
    return kFailure;
  }
  // The trace file is there before the board hears a byte, so no exchange goes untraced.
  std::unique_ptr<TraceFile> traceFile;
  if (!tracePath.empty()) {
    std::string why;
    std::FILE* file = CreateFileForWriting(tracePath, &why);
    if (!file) {
      std::fprintf(stderr, "%s: the trace file cannot be created: %s\n", tracePath.c_str(),
                   why.c_str());
      return kFailure;  // the port closes with `port`
    }
    traceFile = std::make_unique<TraceFile>(file);
  }
  // The version the check compares with: the board's status, asked on the port the update holds
  // before the loader hears a byte, untraced.
  std::optional<int32_t> versionBefore;
  if (checkTiming)
    if (const std::optional<StatusAnswer> before = AskStatusOnOpenPort(*port, env, portName))
      if (before->status) versionBefore = before->status->versionCode;
  DiscardedLog noTrace;
  LinkLog& log = traceFile ? static_cast<LinkLog&>(*traceFile) : noTrace;
  std::chrono::nanoseconds burnSentAt{0};
  const uint32_t result = FirmwareThreadProc(*image, port, env, reporter, log, &burnSentAt);
  const bool traced = !traceFile || traceFile->close();
  if (result != 0 && Interrupted()) {
    std::string kept = std::string("the board ") + kNotBurnedText;
    if (traceFile) kept += "; the trace up to the interruption is in " + tracePath;
    ReportInterrupted(kFirmwareCaption, kept);
    return kFailure;
  }
  if (!traced) {
    std::fprintf(stderr, "%s: the trace could not be written\n", tracePath.c_str());
    return kFailure;
  }
  if (result != 0) return kFailure;
  if (!checkTiming) return kSuccess;
  return ReportCheck(env, boardPort, versionBefore, burnSentAt, *checkTiming);
}

}  // namespace

extern const Command kFirmwareCommand{
    "firmware",
    "firmware PORT IMAGE [--trace FILE] [--yes] [--no-check] [--check-first MS] [--check-limit "
    "MS]  send a firmware image, then read the board's version back once it has restarted",
    RunFirmware};

}  // namespace doraviz::cli
