// How faithfully board-sim paces its output at 115200 baud over a pseudo-terminal: it sends the
// records of a board with N records ("d#"), and the host takes them as fast as they come. The
// stream should take its wire time (10 bits a byte) and no less; a pty alone would deliver it
// at once.
//
// usage: bench_board_sim_pacing [RECORDS...]   (default 1000 10000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/platform/posix_port.h"
#include "support/process.h"

namespace {

using Steady = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000};

  std::printf("%8s %10s %10s %10s %8s\n", "records", "bytes", "wire s", "took s", "took/wire");
  for (int records : sizes) {
    const std::string name = "pacing-bench-" + std::to_string(getpid());
    doraviz::test::BoardSimProcess sim(DORAVIZ_BOARD_SIM, "",
                                       {"--name", name, "--records", std::to_string(records)});
    std::string error;
    auto port = doraviz::PosixPort::Open(sim.link(), &error);
    if (!port) {
      std::fprintf(stderr, "%s\n", error.c_str());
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
    sim.terminate();
    // The clock starts when "d#" has been written, and the board only answers once both bytes
    // have crossed the wire: count them too.
    const double wire = double(bytes + 2) * 10 / 115200;
    const double took = std::chrono::duration<double>(last - start).count();
    std::printf("%8d %10llu %10.3f %10.3f %8.4f\n", records, static_cast<unsigned long long>(bytes),
                wire, took, took / wire);
  }
  return 0;
}
