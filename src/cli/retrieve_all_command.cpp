// retrieve-all: every board on every port, probed, asked and uploaded at the same time, each into
// a file of its own.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "cli/command.h"
#include "cli/console.h"
#include "cli/live_table.h"
#include "cli/row_reporter.h"
#include "cli/stop_signals.h"
#include "core/link/byte_text.h"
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

// One run of retrieve-all as its workers report it: the table, each board's reporter, and the
// probe log and status lines, printed on stdout in the order of the port list once the last
// port's probe, and then the last board's status, is in.
class RetrieveAllRun final : public RetrieveObserver {
 public:
  RetrieveAllRun(const std::vector<std::string>& ports, const std::string& folder)
      : ports_(ports),
        folder_(folder),
        labels_(PortLabels(ports)),
        started_(LocalTimeNow()),
        table_(ProbingRows(ports), LiveTable::CanRedraw()),
        outcomes_(ports.size()),
        statusLines_(ports.size()),
        probesLeft_(ports.size()) {
    for (size_t i = 0; i < ports.size(); ++i)
      reporters_.push_back(std::make_unique<RowReporter>(table_, i));
  }

  void probed(size_t index, const PortProbe& probe) override {
    if (probe.outcome != ProbeOutcome::Found) table_.hide(index);
    std::lock_guard lock(mutex_);
    outcomes_[index] = probe.outcome;
    if (probe.outcome == ProbeOutcome::Found) ++statusesLeft_;
    if (--probesLeft_ == 0) {
      table_.printAbove([&] {
        for (size_t i = 0; i < ports_.size(); ++i) {
          const std::string line = ProbeLogLine(ports_[i], outcomes_[i]);
          std::fwrite(line.data(), 1, line.size(), stdout);
        }
      });
      printStatusLinesWhenAllIn();
    }
  }

  void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                   const std::string& error) override {
    if (answer) {
      table_.setStatus(index, TypeName(*answer), answer->recordCount(), "uploading");
    } else {
      reporters_[index]->failSilently(error);  // not uploaded: counts as failed
    }
    std::lock_guard lock(mutex_);
    statusLines_[index] = answer ? answer->line : "no status (" + error + ")";
    --statusesLeft_;
    printStatusLinesWhenAllIn();
  }

  std::string recordsPath(size_t index, const StatusAnswer& answer) override {
    return InFolder(folder_, RecordsFileName(TypeName(answer), labels_[index], started_));
  }

  Reporter& reporter(size_t index) override { return *reporters_[index]; }

  void uploadEnded(size_t index, const UploadResult& result) override {
    if (result.code != 0) reporters_[index]->failSilently(result.failure);
  }

  // After a stop signal the ports fail at once, so every upload stops by itself and keeps what it
  // received; the workers start nothing further.
  bool stopRequested() override { return InterruptedExitCode().has_value(); }

  // After the workers: the table's last state, then one outcome line per board and the count.
  // The exit code.
  int finish(const std::vector<PortRetrieval>& retrievals) {
    table_.stop();
    size_t boards = 0, complete = 0;
    for (size_t i = 0; i < retrievals.size(); ++i) {
      if (retrievals[i].probe.outcome != ProbeOutcome::Found) continue;
      ++boards;
      // Told already when its status exchange failed; otherwise a stop came first.
      if (!retrievals[i].upload)
        reporters_[i]->failSilently(ports_[i] + ": stopped before the upload");
      std::printf("%s\n", reporters_[i]->outcomeLine().c_str());
      if (reporters_[i]->complete()) ++complete;
    }
    if (boards == 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "No board was found on any port.\n");
      return InterruptedExitCode().value_or(kFailure);
    }
    std::printf("%s of %s boards uploaded completely\n", std::to_string(complete).c_str(),
                std::to_string(boards).c_str());
    std::fflush(stdout);
    if (std::optional<int> code = InterruptedExitCode()) {
      ReportInterrupted(kUploadAbortedCaption, "each board's file holds the records it received");
      return *code;
    }
    return complete == boards ? kSuccess : kFailure;
  }

 private:
  static std::vector<BoardRow> ProbingRows(const std::vector<std::string>& ports) {
    std::vector<BoardRow> rows;
    for (const std::string& port : ports)
      rows.push_back({PortFileName(port), "", 0, std::nullopt, "probing", true});
    return rows;
  }

  // The type name of the status line: the board's bytes as text, or "????" for a rejected reply.
  static std::string TypeName(const StatusAnswer& answer) {
    return answer.status ? Latin1ToUtf8(answer.status->typeName) : "????";
  }

  // Called with mutex_ held.
  void printStatusLinesWhenAllIn() {
    if (probesLeft_ != 0 || statusesLeft_ != 0 || statusesPrinted_) return;
    statusesPrinted_ = true;
    table_.printAbove([&] {
      for (size_t i = 0; i < ports_.size(); ++i)
        if (outcomes_[i] == ProbeOutcome::Found)
          std::printf("%s: %s\n", ports_[i].c_str(), statusLines_[i].c_str());
    });
  }

  const std::vector<std::string>& ports_;
  const std::string folder_;
  const std::vector<std::string> labels_;
  const std::tm started_;
  LiveTable table_;
  std::vector<std::unique_ptr<RowReporter>> reporters_;

  std::mutex mutex_;  // guards what follows
  std::vector<ProbeOutcome> outcomes_;
  std::vector<std::string> statusLines_;
  size_t probesLeft_;
  size_t statusesLeft_ = 0;
  bool statusesPrinted_ = false;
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
