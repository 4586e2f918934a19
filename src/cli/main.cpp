// doraviz-cli: the board operations of the windows, for scripts and laptops without a desktop.
#include <cstdio>
#include <cstring>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) != 0) continue;
    auto serial = MakeSystemSerial();
    Environment env{*serial, SystemClock()};
    int code = command.run(env, CommandArgs(argv + 2, argv + argc));
    if (code == kUsage) std::fprintf(stderr, "usage: doraviz-cli %s\n", command.usage);
    return code;
  }
  return Usage();
}
