/*
 * Scans the command line from left to right and answers the first option it knows, so "--version
 * --help" prints only the version and returns 0.
 */
#include "ui/app/program_options.h"

#include <cstdio>
#include <string_view>

#include "doraviz_version.h"

namespace doraviz::ui {

std::optional<int> AnswerProgramOptions(int argc, const char* const* argv) {
  // argv[0] is skipped as the program's own name; with no further arguments the loop never runs
  // and the result is nullopt.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf(
          "usage: doraviz [QT OPTIONS]\n"
          "       doraviz --help | --version\n"
          "The window of the board utility: find the boards on the serial ports, upload their\n"
          "records, send their species shortcuts, update their firmware, one board or all at\n"
          "once. Qt's own options are taken (-platform NAME, -style NAME, ...).\n"
          "Without a window: doraviz-cli --help. More in the manual page: man doraviz\n");
      return 0;
    }
    if (arg == "--version") {
      std::printf("doraviz %s\n", DORAVIZ_VERSION);
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace doraviz::ui
