// retrieve-all: every board on every port, probed, asked and uploaded at the same time, each into
// a file of its own.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "cli/all_boards_run.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/stop_signals.h"
#include "core/link/serial_link.h"
#include "core/parallel/retrieve_at_once.h"
#include "core/platform/file_paths.h"
#include "core/retrieval/records_file_name.h"
#include "core/retrieval/upload.h"

namespace doraviz::cli {

namespace {

// Creates the folder if it is missing. False, with a message, when it cannot be had.
bool MakeFolder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path path = PathFromUtf8(folder);
  std::filesystem::create_directories(path, error);
  if (!error && std::filesystem::is_directory(path, error)) return true;
  std::fprintf(stderr, "%s: the folder cannot be created: %s\n", folder.c_str(),
               error ? error.message().c_str() : "a file of that name is in the way");
  return false;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  return folder + "/" + name;
}

// The port part of each port's file name, made safe; two ports whose parts would meet (ttyUSB0
// in two folders) keep apart as "ttyUSB0" and "ttyUSB0-2".
std::vector<std::string> PortLabels(const std::vector<std::string>& ports) {
  std::vector<std::string> labels;
  for (const std::string& port : ports) {
    const std::string safe = SafeFileNamePart(PortFileName(port));
    std::string label = safe;
    for (int n = 2; std::find(labels.begin(), labels.end(), label) != labels.end(); ++n)
      label = safe + "-" + std::to_string(n);
    labels.push_back(label);
  }
  return labels;
}

// One run of retrieve-all as its workers report it: the table, the probe log and the status lines
// of AllBoardsRun, and each board's records file.
class RetrieveAllRun final : public RetrieveObserver {
 public:
  RetrieveAllRun(const std::vector<std::string>& ports, const std::string& folder)
      : folder_(folder),
        labels_(PortLabels(ports)),
        started_(LocalTimeNow()),
        run_(ports, {.failureCaption = kUploadAbortedCaption,
                     .unended = "the upload did not end",
                     .notStarted = "stopped before the upload",
                     .working = "uploading",
                     .summary = "boards uploaded completely",
                     .kept = "each board's file holds the records it received"}) {}

  void probed(size_t index, const PortProbe& probe) override { run_.probed(index, probe); }

  void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                   const std::string& error) override {
    run_.statusEnded(index, answer, error, answer ? answer->recordCount() : 0);
  }

  std::string recordsPath(size_t index, const StatusAnswer& answer) override {
    return InFolder(folder_,
                    RecordsFileName(AllBoardsRun::TypeName(answer), labels_[index], started_));
  }

  Reporter& reporter(size_t index) override { return run_.reporter(index); }

  void uploadEnded(size_t index, const UploadResult& result) override {
    if (result.code != 0) run_.reporter(index).failSilently(result.failure);
  }

  // After a stop signal the ports fail at once, so every upload stops by itself and keeps what it
  // received; the workers start nothing further.
  bool stopRequested() override { return InterruptedExitCode().has_value(); }

  // After the workers: the table's last state, then one outcome line per board and the count.
  // The exit code.
  int finish(const std::vector<PortRetrieval>& retrievals) {
    std::vector<bool> found, started;
    for (const PortRetrieval& retrieval : retrievals) {
      found.push_back(retrieval.probe.outcome == ProbeOutcome::Found);
      started.push_back(retrieval.upload.has_value());
    }
    return run_.finish(found, started);
  }

 private:
  const std::string folder_;
  const std::vector<std::string> labels_;
  const std::tm started_;
  AllBoardsRun run_;
};

int RunRetrieveAll(Environment& env, const CommandArgs& args) {
  if (args.size() != 1) return kUsage;
  const std::string& folder = args[0];
  if (!MakeFolder(folder)) return kFailure;

  std::vector<std::string> ports;
  if (!EnumerateSerialPorts(env.serial, ports)) {
    std::fprintf(stderr, "The serial ports cannot be listed.\n");
    return kFailure;
  }
  RetrieveAllRun run(ports, folder);
  return run.finish(RetrieveAtOnce(env, ports, run));
}

}  // namespace

extern const Command kRetrieveAllCommand{
    "retrieve-all", "retrieve-all DIR             upload every board at once into DIR",
    RunRetrieveAll};

}  // namespace doraviz::cli
