// The commands for every board at once against real time: board-sim boards on paced
// pseudo-terminals, doraviz-cli as the operator runs it.
//
// 1. For each of retrieve-all (4,000 records a board), shortcuts-all (a table of 26 entries) and
//    firmware-all (an image of 65,535 bytes), with each run's CPU time and peak memory: the
//    every-board command on eight boards over the same command on one board (how it scales; the
//    fixed cost is in both), and the command on one board against its single-board command on
//    that board (the fixed cost of finding and asking the boards). Runs before and after are
//    averaged, so a machine whose load drifts is not read as a cost.
// 2. Sixteen listed ports of which fifteen stay silent to the probe and one answers: the probe of
//    all of them at once, and (unless --no-sequential) one after the other as Find Boards does.
//
//   bench_retrieve_all [--boards N] [--records N] [--ports N] [--no-sequential]
//                      [--only retrieve|shortcuts|firmware|ports]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_setting.h"
#include "core/link/serial_link.h"
#include "core/platform/system_serial.h"
#include "core/probe/probe_at_once.h"
#include "core/probe/probe_boards.h"
#include "support/firmware_image.h"
#include "support/process.h"

namespace {

using namespace doraviz;
using bench::FreshRuntime;
using bench::LoadAverage;
using Steady = std::chrono::steady_clock;

double Seconds(Steady::duration d) {
  return std::chrono::duration<double>(d).count();
}

double CpuSeconds(const rusage& usage) {
  auto s = [](timeval t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return s(usage.ru_utime) + s(usage.ru_stime);
}

// The runtime folders of its parts: doraviz-bench-PID-PART.
constexpr const char* kRuntimePrefix = "doraviz-bench";

// One finished run of doraviz-cli: its exit code, wall time, CPU time and peak memory.
struct Run {
  int exitCode = -1;
  double wall = 0, cpu = 0;
  long peakKb = 0;
};

// Runs doraviz-cli with `args`, its output into `log`, and measures it alone (wait4 gives the
// child's own usage, not that of the board-sims).
Run RunCli(const std::string& cli, const std::vector<std::string>& args, const std::string& log) {
  std::vector<std::string> words{cli};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  Run run;
  pid_t pid = -1;
  const auto start = Steady::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
      run.wall = Seconds(Steady::now() - start);
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      run.cpu = CpuSeconds(usage);
      run.peakKb = usage.ru_maxrss;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

void PrintRun(const char* what, const Run& run) {
  std::printf("%-34s %8.3f %8.3f %9ld  exit %d\n", what, run.wall, run.cpu, run.peakKb,
              run.exitCode);
}

// A single-board command and its every-board form, to compare.
struct CommandPair {
  std::string name;                                                 // "retrieve-all"
  std::vector<std::string> boardOptions;                            // board-sim's, every board
  std::function<std::vector<std::string>(const std::string&)> one;  // the arguments, given a port
  std::vector<std::string> all;
};

// Starts `count` board-sims named from board`first` on, with `options` each.
std::vector<std::unique_ptr<test::BoardSimProcess>> StartBoards(
    const std::string& boardSim, int first, int count, const std::vector<std::string>& options) {
  std::vector<std::unique_ptr<test::BoardSimProcess>> sims;
  for (int i = first; i < first + count; ++i) {
    std::vector<std::string> words{"--name", "board" + std::to_string(i)};
    words.insert(words.end(), options.begin(), options.end());
    sims.push_back(std::make_unique<test::BoardSimProcess>(boardSim, "", words));
  }
  for (const auto& sim : sims)
    if (sim->link().empty()) {
      std::fprintf(stderr, "board-sim did not start (%s)\n", boardSim.c_str());
      std::exit(1);
    }
  return sims;
}

// The single-board command on one board, the every-board command on that board alone, on all
// `boards`, then again on the one board and the single-board command again, each pair averaged so
// a machine whose load drifts is not read as a cost. Two figures, apart: how the every-board
// command scales (all boards over one board, the same fixed cost in both), and its fixed cost of
// finding and asking the boards (one board, over the single-board command).
void ManyBoards(const std::string& boardSim, const std::string& cli, int boards,
                const std::string& folder, const CommandPair& pair) {
  auto first = StartBoards(boardSim, 1, 1, pair.boardOptions);

  std::printf("%s: 1 and %d boards (load average before: %s)\n", pair.name.c_str(), boards,
              LoadAverage().c_str());
  std::printf("%-34s %8s %8s %9s\n", "run", "wall-s", "cpu-s", "peak-kB");
  const std::string single = pair.name.substr(0, pair.name.size() - 4);  // "retrieve"
  const std::vector<std::string> one = pair.one(first.front()->link());
  const Run singleBefore = RunCli(cli, one, folder + "/one.log");
  PrintRun((single + ", one board").c_str(), singleBefore);
  const Run oneBefore = RunCli(cli, pair.all, folder + "/all.log");
  PrintRun((pair.name + ", one board").c_str(), oneBefore);
  Run all;
  {
    auto others = StartBoards(boardSim, 2, boards - 1, pair.boardOptions);
    all = RunCli(cli, pair.all, folder + "/all.log");
    PrintRun((pair.name + ", " + std::to_string(boards) + " boards").c_str(), all);
  }
  const Run oneAfter = RunCli(cli, pair.all, folder + "/all.log");
  PrintRun((pair.name + ", one board (again)").c_str(), oneAfter);
  const Run singleAfter = RunCli(cli, one, folder + "/one.log");
  PrintRun((single + ", one board (again)").c_str(), singleAfter);

  const double oneBoard = (oneBefore.wall + oneAfter.wall) / 2;
  const double singleBoard = (singleBefore.wall + singleAfter.wall) / 2;
  std::printf("scaling, %d boards over one board: %.3f (goal at most 1.05)\n", boards,
              all.wall / oneBoard);
  std::printf("fixed cost, %s on one board over %s: %+.3f s (%.3f)\n", pair.name.c_str(),
              single.c_str(), oneBoard - singleBoard, oneBoard / singleBoard);
  std::printf("load average after: %s\n\n", LoadAverage().c_str());
}

void RetrieveAll(const std::string& boardSim, const std::string& cli, int boards, int records) {
  const std::string folder = FreshRuntime(kRuntimePrefix, "retrieve");
  ManyBoards(boardSim, cli, boards, folder,
             {"retrieve-all",
              {"--records", std::to_string(records)},
              [&](const std::string& port) {
                return std::vector<std::string>{"retrieve", port, folder + "/one.csv"};
              },
              {"retrieve-all", folder + "/all"}});
  std::filesystem::remove_all(folder);
}

void ShortcutsAll(const std::string& boardSim, const std::string& cli, int boards) {
  const std::string folder = FreshRuntime(kRuntimePrefix, "shortcuts");
  const std::string table = folder + "/table.bcf";
  {
    std::ofstream out(table, std::ios::binary);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      out << letter << letter << ",Species " << letter << "\r\n";
  }
  ManyBoards(boardSim, cli, boards, folder,
             {"shortcuts-all",
              {},
              [&](const std::string& port) {
                return std::vector<std::string>{"shortcuts", port, table};
              },
              {"shortcuts-all", table}});
  std::filesystem::remove_all(folder);
}

void FirmwareAll(const std::string& boardSim, const std::string& cli, int boards) {
  const std::string folder = FreshRuntime(kRuntimePrefix, "firmware");
  const std::string image = folder + "/new.eeprom";
  // The largest image the board takes, whose checksum passes, so no question comes.
  std::ofstream(image, std::ios::binary) << test::MakeImage(65535);
  ManyBoards(boardSim, cli, boards, folder,
             {"firmware-all",
              {},
              [&](const std::string& port) {
                return std::vector<std::string>{"firmware", port, image, "--yes"};
              },
              {"firmware-all", image, "--yes"}});
  std::filesystem::remove_all(folder);
}

void ManyPorts(const std::string& boardSim, int ports, bool sequential) {
  const std::string folder = FreshRuntime(kRuntimePrefix, "ports");
  std::vector<std::unique_ptr<test::BoardSimProcess>> sims;
  for (int i = 1; i < ports; ++i)
    sims.push_back(std::make_unique<test::BoardSimProcess>(
        boardSim, "",
        std::vector<std::string>{"--name", "silent" + std::to_string(i), "--silent", "a#"}));
  sims.push_back(std::make_unique<test::BoardSimProcess>(
      boardSim, "", std::vector<std::string>{"--name", "answers"}));

  auto serial = MakeSystemSerial();
  const StopRequest noStop;
  Environment env{*serial, SystemClock(), noStop};
  std::vector<std::string> listed;
  EnumerateSerialPorts(env.serial, listed);
  std::printf(
      "%zu listed ports: %d board-sims, %d of them silent to the probe, and %zu of the machine's "
      "own (load average before: %s)\n",
      listed.size(), ports, ports - 1, listed.size() - static_cast<size_t>(ports),
      LoadAverage().c_str());
  std::printf("%-34s %8s %6s\n", "probe", "wall-s", "found");

  std::string log;
  std::vector<std::string> found;
  auto start = Steady::now();
  ProbeBoardsAtOnce(env, listed, log, found);
  std::printf("%-34s %8.3f %6zu   (goal under 2 s)\n", "all ports at once",
              Seconds(Steady::now() - start), found.size());
  if (sequential) {
    log.clear();
    found.clear();
    start = Steady::now();
    ProbeBoards(env, log, found);
    std::printf("%-34s %8.3f %6zu\n", "one after the other (Find Boards)",
                Seconds(Steady::now() - start), found.size());
  }
  std::printf("load average after: %s\n", LoadAverage().c_str());
  sims.clear();
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string boardSim = DORAVIZ_BOARD_SIM;
  const std::string cli = DORAVIZ_CLI;
  int boards = 8, records = 4000, ports = 16;
  bool sequential = true;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--boards" && i + 1 < argc) {
      boards = std::atoi(argv[++i]);
    } else if (arg == "--records" && i + 1 < argc) {
      records = std::atoi(argv[++i]);
    } else if (arg == "--ports" && i + 1 < argc) {
      ports = std::atoi(argv[++i]);
    } else if (arg == "--no-sequential") {
      sequential = false;
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: bench_retrieve_all [--boards N] [--records N] [--ports N] "
                   "[--no-sequential] [--only retrieve|shortcuts|firmware|ports]\n");
      return 2;
    }
  }
  const auto runs = [&](const char* part) { return only.empty() || only == part; };
  if (runs("retrieve")) RetrieveAll(boardSim, cli, boards, records);
  if (runs("shortcuts")) ShortcutsAll(boardSim, cli, boards);
  if (runs("firmware")) FirmwareAll(boardSim, cli, boards);
  if (runs("ports")) ManyPorts(boardSim, ports, sequential);
  return 0;
}
