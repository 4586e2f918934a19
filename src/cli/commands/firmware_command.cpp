// firmware: an EEPROM image to the board's loader, with the link trace written to a file on
// request.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/firmware_check_options.h"
#include "cli/json_output.h"
#include "cli/stop_signals.h"
#include "core/firmware/firmware_check.h"
#include "core/firmware/firmware_json.h"
#include "core/firmware/firmware_update.h"
#include "core/platform/file_paths.h"
#include "core/protocol/trace_file.h"
#include "core/status/status_query.h"

namespace doraviz::cli {

namespace {

// After the burn: the board's restart and its version, the second outcome line ("Firmware Check:
// now runs version 2.00 (was 1.04)", on stdout when it took the new firmware, else on stderr).
// What the check found goes into `found`.
int ReportCheck(Environment& env, const std::string& portName, std::optional<int32_t> before,
                std::chrono::nanoseconds burnSentAt, const FirmwareCheckTiming& timing,
                std::optional<FirmwareCheck>& found) {
  TellCheckWaiting(timing);
  const FirmwareCheck& check =
      found.emplace(CheckFirmwareAfterBurn(env, portName, before, burnSentAt, timing));
  if (check.outcome == FirmwareCheckOutcome::kStopped || Interrupted()) {
    ReportInterrupted(kFirmwareCheckCaption,
                      "the board was sent the burn command; the check was not finished and its "
                      "version was not read back (ask its status once it has restarted)");
    return kFailure;
  }
  std::FILE* out = check.tookNewFirmware() ? TextOut() : stderr;
  std::fprintf(out, "%s: %s\n", kFirmwareCheckCaption, FirmwareCheckText(check, timing).c_str());
  return check.tookNewFirmware() ? kSuccess : kFailure;
}

// Under --json: the document of a firmware run that `succeeded` or not; `image` when it was read,
// `check` when the version was checked after the burn.
void PrintFirmwareJson(const std::string& port, const BoardBeforeOperation& before, bool succeeded,
                       const std::string& message, const std::string& path,
                       const std::optional<FirmwareImage>& image,
                       const std::optional<FirmwareCheck>& check = std::nullopt) {
  JsonWriter json;
  BeginBoardDocument(json, "firmware", port, before);
  WriteOutcomeMembers(json, SingleBoardOutcome(succeeded, before), message);
  WriteFirmwareImageMembers(json, path, image ? &*image : nullptr);
  WriteFirmwareCheckMembers(json, check ? &*check : nullptr);
  PrintJson(json.endObject());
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
  if (!tracePath.empty() && tracePath == positional[1])
    return NoteUsageFault("the trace FILE cannot be the IMAGE");

  std::string portName = positional[0];
  const std::string listed = portName;
  // Messages as the windows word them: the closing success on stdout, everything else (failures,
  // the checksum note, the question) on stderr.
  CliReporter reporter;
  reporter.assumeYes(assumeYes);
  // The image is read and checked once, before the port is opened; the board is sent the bytes
  // that were checked.
  std::string portError;
  const std::optional<FirmwareImage> image = ReadFirmwareImage(reporter, positional[1]);
  // Under --json the board is asked its status before the loader is: the document tells which
  // board took the image. A board already in its loader does not answer, and is updated all the
  // same.
  BoardBeforeOperation before;
  if (JsonWanted()) {
    if (image) {
      before = AskBeforeOperation(env, listed);
    } else {
      before.identity = IdentityOf(env, listed);
      before.opened = true;  // not tried: nothing is sent without an image
    }
  }
  auto fail = [&](const std::string& message) {
    if (JsonWanted()) PrintFirmwareJson(listed, before, false, message, positional[1], image);
    return kFailure;
  };
  PortHandle port;
  if (image)
    port = OpenFirmwarePort(env, reporter, portName, static_cast<int32_t>(image->bytes.size()),
                            &portError);
  if (!port) {
    std::string message = reporter.lastLine();
    if (Interrupted()) {
      message = std::string(kFirmwareCaption) + ": nothing was sent to the board";
      ReportInterrupted(kFirmwareCaption, "nothing was sent to the board");
    } else if (!portError.empty()) {
      message = portError;
      std::fprintf(stderr, "%s\n", portError.c_str());
    }
    if (image) before.opened = false;
    return fail(message);
  }
  // The trace file is there before the board hears a byte, so no exchange goes untraced.
  std::unique_ptr<TraceFile> traceFile;
  if (!tracePath.empty()) {
    std::string why;
    std::FILE* file = CreateFileForWriting(tracePath, &why);
    if (!file) {
      const std::string message = tracePath + ": the trace file cannot be created: " + why;
      std::fprintf(stderr, "%s\n", message.c_str());
      return fail(message);  // the port closes with `port`
    }
    traceFile = std::make_unique<TraceFile>(file);
  }
  // The version the check compares with: the board's status, asked on the port the update holds
  // before the loader hears a byte, untraced.
  std::optional<int32_t> versionBefore;
  if (checkTiming)
    if (const std::optional<StatusAnswer> status = AskStatusOnOpenPort(*port, env, portName))
      if (status->status) versionBefore = status->status->versionCode;
  DiscardedLog noTrace;
  LinkLog& log = traceFile ? static_cast<LinkLog&>(*traceFile) : noTrace;
  std::chrono::nanoseconds burnSentAt{0};
  const uint32_t result = FirmwareThreadProc(*image, port, env, reporter, log, &burnSentAt);
  const bool traced = !traceFile || traceFile->close();
  if (result != 0 && Interrupted()) {
    std::string kept = std::string("the board ") + kNotBurnedText;
    if (traceFile) kept += "; the trace up to the interruption is in " + tracePath;
    ReportInterrupted(kFirmwareCaption, kept);
    return fail(std::string(kFirmwareCaption) + ": " + kept);
  }
  if (!traced) {
    const std::string message = tracePath + ": the trace could not be written";
    std::fprintf(stderr, "%s\n", message.c_str());
    return fail(message);
  }
  int code = result == 0 ? kSuccess : kFailure;
  std::optional<FirmwareCheck> check;
  if (result == 0 && checkTiming)
    code = ReportCheck(env, listed, versionBefore, burnSentAt, *checkTiming, check);
  if (JsonWanted())
    PrintFirmwareJson(listed, before, code == kSuccess, reporter.lastLine(), positional[1], image,
                      check);
  return code;
}

}  // namespace

extern const Command kFirmwareCommand{
    "firmware",
    "firmware PORT IMAGE [--trace FILE] [--yes] [--no-check] [--check-first MS] [--check-limit "
    "MS]  send a firmware image, then read the board's version back once it has restarted",
    RunFirmware};

}  // namespace doraviz::cli
