#include "cli/command_table.h"

namespace doraviz::cli {

// Each command is defined in NAME_command.cpp. A new one is declared and listed here; its place in
// the list is its line's place in the usage.
extern const Command kPortsCommand;
extern const Command kStatusCommand;
extern const Command kSendGCommand;
extern const Command kFindCommand;
extern const Command kRetrieveCommand;
extern const Command kRetrieveAllCommand;
extern const Command kShortcutsCommand;
extern const Command kShortcutsAllCommand;
extern const Command kFirmwareCommand;
extern const Command kFirmwareAllCommand;

namespace {

const Command* const kCommands[] = {
    &kPortsCommand,    &kStatusCommand,      &kSendGCommand,     &kFindCommand,
    &kRetrieveCommand, &kRetrieveAllCommand, &kShortcutsCommand, &kShortcutsAllCommand,
    &kFirmwareCommand, &kFirmwareAllCommand,
};

}  // namespace

std::span<const Command* const> CommandTable() {
  return kCommands;
}

}  // namespace doraviz::cli
