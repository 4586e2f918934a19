// doraviz-cli's entry point on POSIX systems, whose arguments are already UTF-8.
#include <csignal>
#include <string>
#include <vector>

#include "cli/console.h"

int main(int argc, char** argv) {
  // A reader that goes away (a FIFO, a pipe into head) makes the write fail with EPIPE, which the
  // command tells and handles, instead of ending the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
  return doraviz::cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
