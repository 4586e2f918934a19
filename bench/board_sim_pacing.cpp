// How faithfully board-sim paces its output at 115200 baud over a pseudo-terminal: it sends the
// records of a board with N records ("d#"), and the host takes them as fast as they come. The
// stream should take its wire time (10 bits a byte) and no less; a pty alone would deliver it
// at once.
//
// usage: bench_board_sim_pacing [RECORDS...]   (default 1000 10000)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix_port.h"

extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;

struct Sim {
  pid_t pid = -1;
  std::string link;
};

Sim StartBoardSim(int records) {
  Sim sim;
  int out[2];
  if (pipe(out) != 0) return sim;
  const std::string count = std::to_string(records);
  const std::string name = "pacing-bench-" + std::to_string(getpid());
  const char* argv[] = {DORAVIZ_BOARD_SIM, "--name",      name.c_str(),
                        "--records",       count.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn(&sim.pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(out[0]);
  sim.link = line.substr(0, line.rfind(' '));
  return sim;
}

void StopBoardSim(const Sim& sim) {
  if (sim.pid <= 0) return;
  kill(sim.pid, SIGTERM);
  waitpid(sim.pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000};

  std::printf("%8s %10s %10s %10s %8s\n", "records", "bytes", "wire s", "took s", "took/wire");
  for (int records : sizes) {
    Sim sim = StartBoardSim(records);
    std::string error;
    auto port = doraviz::PosixPort::Open(sim.link, &error);
    if (!port) {
      std::fprintf(stderr, "%s\n", error.c_str());
      StopBoardSim(sim);  // it would otherwise play its board on forever
      return 1;
    }
    // A generous interval: the end of the data is a silence, not a late wake-up of this reader.
    port->setTimeouts({100, 0, 2000, 20, 200});
    uint32_t written = 0;
    port->write(std::string("d#"), written);
    const auto start = Steady::now();
    auto last = start;
    uint64_t bytes = 0;
    // A byte at a time, so that a read ends the moment its byte comes and the last one is timed
    // exactly (a longer read would end by the interval after it).
    uint8_t buffer[1];
    for (;;) {
      uint32_t received = 0;
      if (!port->read(buffer, 1, received) || received == 0) break;
      bytes += received;
      last = Steady::now();
    }
    port.reset();
    StopBoardSim(sim);
    // The clock starts when "d#" has been written, and the board only answers once both bytes
    // have crossed the wire: count them too.
    const double wire = double(bytes + 2) * 10 / 115200;
    const double took = std::chrono::duration<double>(last - start).count();
    std::printf("%8d %10llu %10.3f %10.3f %8.4f\n", records, static_cast<unsigned long long>(bytes),
                wire, took, took / wire);
  }
  return 0;
}
