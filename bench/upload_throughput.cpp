// The record upload over a paced pseudo-terminal: board-sim sends its records at 115200 baud and
// the core's upload takes them, as the window's worker does. Prints, for each record count, the
// wall time against the wire time (bytes x 10 / 115200 s) for the data phase and for the whole
// upload, the uploader's CPU time and its peak memory. A second table runs the upload on the
// in-memory board (virtual clock) to show how CPU time grows with the records.
//
//   bench_upload_throughput [--board-sim PATH] [--width BYTES] [COUNT...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform/system_serial.h"
#include "core/retrieval/upload.h"
#include "sim/board_config.h"
#include "sim/sim_serial_system.h"
#include "sim/virtual_clock.h"
#include "support/process.h"

namespace {

using namespace doraviz;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}
double WireSeconds(size_t bytes) {
  return static_cast<double>(bytes) * 10.0 / 115200.0;
}
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto s = [](timeval t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return s(usage.ru_utime) + s(usage.ru_stime);
}
long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Notes when each record number was taken, to time the data phase between the first and the
// last one.
class TimingReporter final : public Reporter {
 public:
  void showMessage(MessageKind, const std::string& text, const std::string& caption) override {
    message = caption + ": " + text;
  }
  void setProgressPosition(int32_t position) override {
    if (position <= 0) return;
    if (!first) first = {position, Clock::now()};
    last = {position, Clock::now()};
  }
  struct Mark {
    int32_t position;
    Clock::time_point at;
  };
  std::optional<Mark> first, last;
  std::string message;
};

// Offset in the record text of the start of record `number` (the board numbers from 0).
size_t OffsetOfRecord(const std::vector<std::string>& records, int32_t number) {
  size_t offset = 0;
  for (int32_t i = 0; i < number && i < static_cast<int32_t>(records.size()); ++i)
    offset += records[i].size() + 2;
  return offset;
}

std::string g_boardSim;
size_t g_width = 40;

// One paced run, in a child process of its own so that its peak memory is its own.
void PacedRun(int count) {
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("doraviz-bench-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(folder);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

  test::BoardSimProcess sim(g_boardSim, "",
                            {"--records", std::to_string(count), "--record-width",
                             std::to_string(g_width), "--name", "bench"});
  const std::string port = sim.link();
  if (port.empty()) {
    std::fprintf(stderr, "board-sim did not start (%s)\n", g_boardSim.c_str());
    std::exit(1);
  }

  auto serial = MakeSystemSerial();
  const StopRequest noStop;
  Environment env{*serial, SystemClock(), noStop};
  TimingReporter reporter;
  const double cpuBefore = CpuSeconds();
  const auto start = Clock::now();
  auto job = PrepareUpload(env, port, folder + "/records.csv", count, reporter);
  int code = job ? UploadThreadProc(std::move(*job), reporter, env.clock) : -1;
  const auto end = Clock::now();
  const double cpu = CpuSeconds() - cpuBefore;
  sim.terminate();
  std::filesystem::remove_all(folder);

  const auto records = sim::MakeRecords(count, g_width);
  const size_t dataBytes = OffsetOfRecord(records, count);
  const size_t allBytes = 3 + sim::BoardConfig{}.header.size() + 1 + 3 + dataBytes;
  double dataWall = 0, dataWire = 0;
  if (reporter.first && reporter.last) {
    dataWall = Seconds(reporter.last->at - reporter.first->at);
    dataWire = WireSeconds(OffsetOfRecord(records, reporter.last->position - 1) -
                           OffsetOfRecord(records, reporter.first->position - 1));
  }
  std::printf("%8d %10zu %9.3f %9.3f %7.4f %9.3f %9.3f %7.4f %8.3f %9ld  %s\n", count, allBytes,
              dataWire, dataWall, dataWire > 0 ? dataWall / dataWire : 0.0, WireSeconds(allBytes),
              Seconds(end - start), Seconds(end - start) / WireSeconds(allBytes), cpu, PeakKb(),
              code == 0 ? "ok" : reporter.message.c_str());
}

// The same upload on the in-memory board: no waiting, so the CPU time is the core's own cost
// (with the simulated line's).
void InMemoryRun(int count) {
  sim::VirtualClock clock;
  sim::SimSerialSystem serial(clock);
  sim::BoardConfig config;
  config.records = sim::MakeRecords(count, g_width);
  serial.addBoard("ttyS0", config);
  const StopRequest noStop;
  Environment env{serial, clock, noStop};
  TimingReporter reporter;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("doraviz-bench-" + std::to_string(getpid()) + ".csv"))
                               .string();
  const double cpuBefore = CpuSeconds();
  auto job = PrepareUpload(env, "ttyS0", path, count, reporter);
  int code = job ? UploadThreadProc(std::move(*job), reporter, clock) : -1;
  const double cpu = CpuSeconds() - cpuBefore;
  std::filesystem::remove(path);
  std::printf("%8d %9.3f %10.3f %9ld  %s\n", count, cpu, cpu / count * 1e6, PeakKb(),
              code == 0 ? "ok" : reporter.message.c_str());
}

template <typename Run>
void InChild(Run run, int count) {
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    run(count);
    std::fflush(stdout);
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  g_boardSim = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sim" /
                "board-sim")
                   .string();
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--board-sim" && i + 1 < argc) {
      g_boardSim = argv[++i];
    } else if (arg == "--width" && i + 1 < argc) {
      g_width = std::strtoul(argv[++i], nullptr, 10);
    } else {
      counts.push_back(std::atoi(arg.c_str()));
    }
  }
  if (counts.empty()) counts = {4000, 100000};

  std::printf("Upload from board-sim over a paced pty (records of %zu bytes with CR LF)\n",
              g_width + 2);
  std::printf("%8s %10s %9s %9s %7s %9s %9s %7s %8s %9s\n", "records", "bytes", "data-wire",
              "data-wall", "ratio", "all-wire", "all-wall", "ratio", "cpu-s", "peak-kB");
  for (int count : counts) InChild(PacedRun, count);

  std::printf("\nThe same upload on the in-memory board (virtual clock)\n");
  std::printf("%8s %9s %10s %9s\n", "records", "cpu-s", "us/record", "peak-kB");
  for (int count : {25000, 50000, 100000, 200000}) InChild(InMemoryRun, count);
  return 0;
}
