// doraviz-cli's entry point on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/console.h"
#include "core/platform/win32_wide_text.h"

// Windows hands narrow programs their arguments in the ANSI code page; the core takes UTF-8, so
// paths and names with any character arrive whole, and the console is told to show UTF-8. Output
// is binary, as elsewhere: the probe log's CR LF would otherwise reach a file as CR CR LF.
int wmain(int argc, wchar_t** argv) {
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(doraviz::WideToUtf8(argv[i]));
  return doraviz::cli::RunCommandLine(args);
}
