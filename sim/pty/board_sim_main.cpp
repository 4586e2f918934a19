// board-sim: a simulated board on a pseudo-terminal, published as a virtual serial port.
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/board_model.h"
#include "sim/pty/board_sim_options.h"
#include "sim/pty/pty_board.h"
#include "sim/pty/published_port.h"
#include "sim/pty/species_table_file.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) {
  g_stop = 1;
}

// SIGINT, SIGTERM and SIGHUP end the run cleanly. They stay blocked except while the runner
// waits, so that none slips in between its check of the flag and its wait. Returns the mask to
// wait with.
sigset_t CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signal, &action, nullptr);
    sigaddset(&stopSignals, signal);
  }
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&waitMask, signal);
  std::signal(SIGPIPE, SIG_IGN);  // a reader of stdout that went away is no reason to die
  return waitMask;
}

// Writes `bytes` to `path`; false when they cannot all be written.
bool WriteBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  // An empty vector may hold no buffer at all, and fwrite must not be given a null pointer.
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Writes the image bytes the loader took (none: an empty file), and tells what became of them.
bool DumpImage(const doraviz::sim::BoardModel& model, const std::string& path) {
  const auto& state = model.state();
  std::fprintf(stderr,
               "board-sim: loader took %zu image bytes, %d burn(s), %d refused, version %d\n",
               state.image.size(), state.burnCount, state.refusedBurns, state.versionCode);
  return WriteBytes(state.image, path);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace doraviz::sim;
  std::string error;
  auto options = ParseBoardSimOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "board-sim: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(BoardSimUsage().c_str(), stdout);
    return 0;
  }

  const sigset_t waitMask = CatchStopSignals();
  BoardModel model(options->board);
  PtyBoard board(model);
  if (!board.open(&error)) {
    std::fprintf(stderr, "board-sim: cannot open a pseudo-terminal: %s\n", error.c_str());
    return 1;
  }
  PublishedPort port(options->name, board.devicePath());
  bool replaced = false;
  if (!port.publish(&error, &replaced)) {
    std::fprintf(stderr, "board-sim: cannot publish the port: %s\n", error.c_str());
    return 1;
  }
  if (replaced)
    std::fprintf(stderr, "board-sim: replaced the older link %s\n", port.path().c_str());
  std::printf("%s %s\n", port.path().c_str(), board.devicePath().c_str());
  std::fflush(stdout);

  const PtyBoard::End end = board.run(g_stop, waitMask);
  if (board.lostBytes() > 0)
    std::fprintf(stderr, "board-sim: %zu bytes sent while no host had the port open were lost\n",
                 board.lostBytes());
  port.withdraw();
  if (!options->speciesFile.empty() && !WriteSpeciesTable(model.state(), options->speciesFile))
    std::fprintf(stderr, "board-sim: cannot write %s\n", options->speciesFile.c_str());
  if (!options->dumpImagePath.empty() && !DumpImage(model, options->dumpImagePath))
    std::fprintf(stderr, "board-sim: cannot write %s\n", options->dumpImagePath.c_str());
  if (!options->dumpReceivedPath.empty() &&
      !WriteBytes(model.state().received, options->dumpReceivedPath))
    std::fprintf(stderr, "board-sim: cannot write %s\n", options->dumpReceivedPath.c_str());
  switch (end) {
    case PtyBoard::End::HungUp:
      std::fprintf(stderr, "board-sim: the board hung up\n");
      return 0;
    case PtyBoard::End::Failed:
      std::fprintf(stderr, "board-sim: waiting on the pseudo-terminal failed\n");
      return 1;
    case PtyBoard::End::Stopped:
      break;
  }
  return 0;
}
