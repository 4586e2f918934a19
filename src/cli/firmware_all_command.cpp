// firmware-all: one firmware image, checked once, to every board on every port at the same time,
// each board's exchange traced into a file of its own on request.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/all_boards_run.h"
#include "cli/cli_reporter.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/stop_signals.h"
#include "cli/trace_file.h"
#include "core/link/serial_link.h"
#include "core/manage/firmware_update.h"
#include "core/parallel/firmware_at_once.h"
#include "core/platform/file_paths.h"
#include "core/retrieval/records_file_name.h"

namespace doraviz::cli {

namespace {

// Where a board's exchange goes when no trace was asked for.
class DiscardedLog final : public LinkLog {
 public:
  void append(std::string_view) override {}
};

// One run of firmware-all as its workers report it: the table, the probe log and the status lines
// of AllBoardsRun, each board's row counting the image bytes sent, and each board's trace file.
class FirmwareAllRun final : public FirmwareObserver {
 public:
  FirmwareAllRun(const std::vector<std::string>& ports, const std::string& traceFolder,
                 int32_t imageSize)
      : traceFolder_(traceFolder),
        labels_(PortLabels(ports)),
        started_(LocalTimeNow()),
        imageSize_(imageSize),
        traces_(ports.size()),
        tracePaths_(ports.size()),
        traceFailed_(ports.size(), false),
        run_(ports, {.failureCaption = kFirmwareCaption,
                     .unended = "the update did not end",
                     .notStarted = "stopped before the update",
                     .working = "sending",
                     .summary = "boards burned the new firmware",
                     .kept = "no board was sent the burn command after it; a board not "
                             "updated keeps its firmware",
                     .namesBoards = true}) {
    // The checksum question was asked once, for every board, before any was touched.
    for (size_t i = 0; i < ports.size(); ++i) run_.reporter(i).answerYes(true);
  }

  void probed(size_t index, const PortProbe& probe) override { run_.probed(index, probe); }

  void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                   const std::string& error) override {
    run_.statusEnded(index, answer, error, imageSize_);
  }

  Reporter& reporter(size_t index) override { return run_.reporter(index); }

  LinkLog* traceLog(size_t index, const StatusAnswer& status) override {
    if (traceFolder_.empty()) return &noTrace_;
    const std::string path = InFolder(
        traceFolder_,
        RecordsFileName(AllBoardsRun::TypeName(status), labels_[index], started_, ".trace"));
    std::FILE* file = CreateFileForWriting(path);
    if (!file) {
      run_.reporter(index).failSilently(path + ": the trace file cannot be created");
      return nullptr;
    }
    traces_[index] = std::make_unique<TraceFile>(file);
    tracePaths_[index] = path;
    return traces_[index].get();
  }

  void updateEnded(size_t index, const FirmwareResult& result) override {
    if (traces_[index] && !traces_[index]->close()) traceFailed_[index] = true;
    if (result.code != 0)
      run_.reporter(index).failSilently(result.portError.empty() ? "the update failed"
                                                                 : result.portError);
  }

  // After a stop signal the ports refuse every write, so no burn command goes out after it; the
  // workers start nothing further.
  bool stopRequested() override { return InterruptedExitCode().has_value(); }

  int finish(const std::vector<PortFirmware>& updates) {
    std::vector<bool> found, started;
    for (const PortFirmware& update : updates) {
      found.push_back(update.probe.outcome == ProbeOutcome::Found);
      started.push_back(update.result.has_value());
    }
    int code = run_.finish(found, started);
    for (size_t i = 0; i < traceFailed_.size(); ++i) {
      if (!traceFailed_[i]) continue;
      std::fprintf(stderr, "%s: the trace could not be written\n", tracePaths_[i].c_str());
      if (code == kSuccess) code = kFailure;
    }
    return code;
  }

 private:
  const std::string traceFolder_;
  const std::vector<std::string> labels_;
  const std::tm started_;
  const int32_t imageSize_;
  DiscardedLog noTrace_;
  // Each board's own, touched by its worker alone until the workers have ended.
  std::vector<std::unique_ptr<TraceFile>> traces_;
  std::vector<std::string> tracePaths_;
  std::vector<bool> traceFailed_;
  AllBoardsRun run_;
};

int RunFirmwareAll(Environment& env, const CommandArgs& args) {
  std::vector<std::string> positional;
  std::string traceFolder;
  bool assumeYes = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--yes") {
      assumeYes = true;
    } else if (args[i] == "--trace-dir") {
      if (++i == args.size() || args[i].empty()) return kUsage;
      traceFolder = args[i];
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 1) return kUsage;
  const std::string& imagePath = positional[0];

  // The image is checked once, and a bad checksum asked about once, before any port is touched.
  CliReporter reporter;
  reporter.assumeYes(assumeYes);
  uint32_t baudRate = 0;
  std::ifstream imageFile;
  int32_t imageSize = 0;
  PortHandle noPort;
  if (!OpenFirmwareImage(reporter, imagePath, {baudRate, imageFile, imageSize, noPort}))
    return kFailure;
  imageFile.close();
  if (!traceFolder.empty() && !MakeFolder(traceFolder)) return kFailure;

  std::vector<std::string> ports;
  if (!EnumerateSerialPorts(env.serial, ports)) {
    std::fprintf(stderr, "The serial ports cannot be listed.\n");
    return kFailure;
  }
  FirmwareAllRun run(ports, traceFolder, imageSize);
  return run.finish(UpdateFirmwareAtOnce(env, ports, imagePath, run));
}

}  // namespace

extern const Command kFirmwareAllCommand{
    "firmware-all",
    "firmware-all IMAGE [--trace-dir DIR] [--yes]  a firmware image to every board at once",
    RunFirmwareAll};

}  // namespace doraviz::cli
