// doraviz-cli: the board operations of the windows, for scripts and laptops without a desktop.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "cli_commands.h"
#include "platform/system_serial.h"

namespace {

using namespace doraviz;
using namespace doraviz::cli;

struct Command {
  const char* name;
  const char* usage;
  int (*run)(Environment&, const CommandArgs&);
};

const Command kCommands[] = {
    {"ports", "ports                        serial ports as the program lists them", RunPorts},
    {"status", "status PORT                  print the status line", RunStatus},
    {"send-g", "send-g PORT                  send the single byte \"g\"", RunSendG},
    {"find", "find                         probe every listed port; print the probe log", RunFind},
    {"retrieve", "retrieve PORT FILE           upload the records into FILE", RunRetrieve},
    {"shortcuts", "shortcuts PORT FILE          read a shortcut file, print it, download it",
     RunShortcuts},
    {"firmware", "firmware PORT IMAGE [--trace FILE] [--yes]  send a firmware image", RunFirmware},
};

int Usage() {
  std::fprintf(stderr, "usage: doraviz-cli COMMAND [ARGS]\n");
  for (const Command& command : kCommands) std::fprintf(stderr, "  %s\n", command.usage);
  return kUsage;
}

// `args` are the words after the program's name, in UTF-8.
int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  for (const Command& command : kCommands) {
    if (args[0] != command.name) continue;
    auto serial = MakeSystemSerial();
    Environment env{*serial, SystemClock()};
    int code = command.run(env, CommandArgs(args.begin() + 1, args.end()));
    if (code == kUsage) std::fprintf(stderr, "usage: doraviz-cli %s\n", command.usage);
    return code;
  }
  return Usage();
}

}  // namespace

#ifdef _WIN32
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
  return Run(args);
}
#else
int main(int argc, char** argv) {
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
