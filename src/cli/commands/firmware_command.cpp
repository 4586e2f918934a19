// firmware: an EEPROM image to the board's loader, with the link trace written to a file on
// request.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/stop_signals.h"
#include "core/link/trace_file.h"
#include "core/manage/firmware_update.h"
#include "core/platform/file_paths.h"

namespace doraviz::cli {

namespace {

// Under --json: the document of a firmware run that `succeeded` or not; `image` when it was read.
void PrintFirmwareJson(const std::string& port, const BoardBeforeOperation& before, bool succeeded,
                       const std::string& message, const std::string& path,
                       const std::optional<FirmwareImage>& image) {
  JsonWriter json;
  BeginBoardDocument(json, "firmware", port, before);
  WriteOutcomeMembers(json, SingleBoardOutcome(succeeded, before), message);
  WriteFirmwareImageMembers(json, path, image ? &*image : nullptr);
  PrintJson(json.endObject());
}

int RunFirmware(Environment& env, const CommandArgs& args) {
  const std::optional<SplitArgs> split = SplitCommandArgs(args, 2, {{"--yes"}, {"--trace", true}});
  if (!split) return kUsage;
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
  DiscardedLog noTrace;
  LinkLog& log = traceFile ? static_cast<LinkLog&>(*traceFile) : noTrace;
  const uint32_t result = FirmwareThreadProc(*image, port, env, reporter, log);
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
  if (JsonWanted())
    PrintFirmwareJson(listed, before, result == 0, reporter.lastLine(), positional[1], image);
  return result == 0 ? kSuccess : kFailure;
}

}  // namespace

extern const Command kFirmwareCommand{
    "firmware", "firmware PORT IMAGE [--trace FILE] [--yes]  send a firmware image", RunFirmware};

}  // namespace doraviz::cli
