// retrieve-all: every board on every port, probed, asked and uploaded at the same time, each into
// a file of its own.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "cli_commands.h"
#include "link/byte_text.h"
#include "link/serial_link.h"
#include "live_table.h"
#include "parallel/probe_at_once.h"
#include "parallel/status_at_once.h"
#include "parallel/upload_at_once.h"
#include "retrieval/records_file_name.h"
#include "row_reporter.h"

namespace doraviz::cli {

namespace {

// TODO(interrupt): wire to the tool's stop request. Once SIGINT, SIGTERM or SIGHUP has arrived
// this must give the exit code the other commands end with for it (130, 143, 129). The ports
// already fail at once after such a signal, so every upload stops by itself and keeps what it
// received; this only tells the command to start nothing further and how to exit.
std::optional<int> InterruptedExitCode() {
  return std::nullopt;
}

std::filesystem::path PathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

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

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  return folder + "/" + name;
}

// The file of each board, kept apart when two boards' names would meet (two ports of the same
// file name in different folders): the later one gets "-2", "-3" before ".csv".
std::vector<std::string> DistinctNames(std::vector<std::string> names) {
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string stem = names[i].substr(0, names[i].size() - 4);
    for (int n = 2;; ++n) {
      bool taken = false;
      for (size_t j = 0; j < i; ++j) taken = taken || names[j] == names[i];
      if (!taken) break;
      names[i] = stem + "-" + std::to_string(n) + ".csv";
    }
  }
  return names;
}

int Interrupted(int code, LiveTable& table) {
  table.stop();
  std::fprintf(stderr, "Interrupted.\n");
  return code;
}

}  // namespace

int RunRetrieveAll(Environment& env, const CommandArgs& args) {
  if (args.size() != 1) return kUsage;
  const std::string& folder = args[0];
  if (!MakeFolder(folder)) return kFailure;

  std::vector<std::string> ports;
  if (!EnumerateSerialPorts(env.serial, ports)) {
    std::fprintf(stderr, "The serial ports cannot be listed.\n");
    return kFailure;
  }

  // Every port at once; the log in the order of the list, as find prints it.
  LiveTable table(LiveTable::CanRedraw());
  std::vector<BoardRow> probing;
  for (const std::string& port : ports) probing.push_back({port, "", 0, std::nullopt, "probing"});
  table.show(std::move(probing));
  std::string log;
  std::vector<std::string> boards;
  ProbeBoardsAtOnce(env.serial, ports, log, boards);
  table.clear();
  std::fwrite(log.data(), 1, log.size(), stdout);
  std::fflush(stdout);
  if (std::optional<int> code = InterruptedExitCode()) return Interrupted(*code, table);
  if (boards.empty()) {
    std::fprintf(stderr, "No board was found on any port.\n");
    return kFailure;
  }

  // Every board's status at once: its type names the file and its count is the progress range.
  std::vector<BoardRow> rows;
  for (const std::string& board : boards) rows.push_back({board, "", 0, std::nullopt, "probing"});
  table.show(rows);
  const std::vector<BoardStatusResult> statuses = AskBoardStatusAtOnce(env, boards);
  table.clear();
  for (size_t i = 0; i < boards.size(); ++i) {
    if (statuses[i].answer) {
      const StatusAnswer& answer = *statuses[i].answer;
      std::printf("%s: %s\n", boards[i].c_str(), answer.line.c_str());
      rows[i].type = answer.status ? Latin1ToUtf8(answer.status->typeName) : "????";
      rows[i].count = answer.recordCount();
      rows[i].state = "uploading";
    } else {
      std::printf("%s: no status (%s)\n", boards[i].c_str(), statuses[i].error.c_str());
    }
  }
  std::fflush(stdout);
  if (std::optional<int> code = InterruptedExitCode()) return Interrupted(*code, table);

  // Every board at once, each the single-board upload into its own file.
  const std::tm now = LocalTimeNow();
  std::vector<std::string> names;
  for (size_t i = 0; i < boards.size(); ++i)
    names.push_back(RecordsFileName(rows[i].type, boards[i], now));
  names = DistinctNames(std::move(names));

  table.show(rows);
  std::vector<std::unique_ptr<RowReporter>> reporters;
  std::vector<BoardUpload> uploads;
  for (size_t i = 0; i < boards.size(); ++i) {
    reporters.push_back(std::make_unique<RowReporter>(table, i));
    RowReporter& reporter = *reporters.back();
    if (!statuses[i].answer) {
      reporter.failSilently(statuses[i].error);
      continue;
    }
    BoardUpload upload;
    upload.port = boards[i];
    upload.path = InFolder(folder, names[i]);
    upload.progressHigh = rows[i].count.value_or(0);
    upload.reporter = &reporter;
    upload.onEnd = [&reporter](const UploadResult& result) {
      if (result.code != 0) reporter.failSilently(result.failure);
    };
    uploads.push_back(std::move(upload));
  }
  UploadAtOnce(env, uploads);
  table.stop();

  // The outcomes, one line per board, as retrieve prints them; then the count.
  size_t complete = 0;
  for (const auto& reporter : reporters) {
    std::printf("%s\n", reporter->outcomeLine().c_str());
    if (reporter->complete()) ++complete;
  }
  std::printf("%s of %s boards uploaded completely\n", std::to_string(complete).c_str(),
              std::to_string(reporters.size()).c_str());
  std::fflush(stdout);
  if (std::optional<int> code = InterruptedExitCode()) return code.value();
  return complete == reporters.size() ? kSuccess : kFailure;
}

}  // namespace doraviz::cli
