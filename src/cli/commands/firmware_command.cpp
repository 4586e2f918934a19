// firmware: an EEPROM image to the board's loader, with the link trace written to a file on
// request.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/stop_signals.h"
#include "core/link/trace_file.h"
#include "core/manage/firmware_update.h"
#include "core/platform/file_paths.h"

namespace doraviz::cli {

namespace {

int RunFirmware(Environment& env, const CommandArgs& args) {
  const std::optional<SplitArgs> split = SplitCommandArgs(args, 2, {{"--yes"}, {"--trace", true}});
  if (!split) return kUsage;
  const std::vector<std::string>& positional = split->positional;
  const std::string tracePath = split->value("--trace");
  const bool assumeYes = split->has("--yes");
  if (!tracePath.empty() && tracePath == positional[1])
    return NoteUsageFault("the trace FILE cannot be the IMAGE");

  std::string portName = positional[0];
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
  DiscardedLog noTrace;
  LinkLog& log = traceFile ? static_cast<LinkLog&>(*traceFile) : noTrace;
  const uint32_t result = FirmwareThreadProc(*image, port, env, reporter, log);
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
  return result == 0 ? kSuccess : kFailure;
}

}  // namespace

extern const Command kFirmwareCommand{
    "firmware", "firmware PORT IMAGE [--trace FILE] [--yes]  send a firmware image", RunFirmware};

}  // namespace doraviz::cli
