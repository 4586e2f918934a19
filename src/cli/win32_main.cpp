// doraviz-cli's entry point on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "cli/console.h"

// Windows hands narrow programs their arguments in the ANSI code page; the core takes UTF-8, so
// paths and names with any character arrive whole, and the console is told to show UTF-8. Output
// is binary, as elsewhere: the probe log's CR LF would otherwise reach a file as CR CR LF.
int wmain(int argc, wchar_t** argv) {
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const int wideLength = static_cast<int>(std::wcslen(argv[i]));
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, argv[i], wideLength, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
      WideCharToMultiByte(CP_UTF8, 0, argv[i], wideLength, arg.data(), length, nullptr, nullptr);
    args.push_back(std::move(arg));
  }
  return doraviz::cli::RunCommandLine(args);
}
