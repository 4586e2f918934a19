// doraviz-cli's entry point on POSIX systems, whose arguments are already UTF-8.
#include <string>
#include <vector>

#include "cli/console.h"

int main(int argc, char** argv) {
  return doraviz::cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
