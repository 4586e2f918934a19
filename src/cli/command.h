#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/link/environment.h"

namespace doraviz::cli {

// Exit codes of the command-line tool.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;  // the operation failed: port, board or file
inline constexpr int kUsage = 2;

// A command's arguments: the words after its name, in UTF-8.
using CommandArgs = std::vector<std::string>;

// One option of a command: its name ("--yes"), and whether the word after it is its value
// ("--trace FILE").
struct CommandOption {
  const char* name;
  bool takesValue = false;
};

// A command's arguments with its options taken out.
struct SplitArgs {
  std::vector<std::string> positional;         // the other words, in their order
  std::map<std::string, std::string> options;  // the options given, with their values
  bool has(const std::string& option) const { return options.count(option) != 0; }
  // The value `option` was given; empty when it was not given.
  std::string value(const std::string& option) const {
    const auto found = options.find(option);
    return found == options.end() ? std::string() : found->second;
  }
};

// Why a command's words did not fit it, for the line that names the fault before the usage.
struct UsageFault {
  enum class Kind {
    UnknownOption,  // `word` names none of the command's options
    MissingValue,   // the option `word` takes a value and is the last word
    MissingWord,    // fewer other words than the command takes; `index` is the first missing one
    ExtraWord,      // `word` is one more than the command takes
    Other,          // the command's own rule: `word` says what was wrong
  };
  Kind kind = Kind::ExtraWord;
  std::string word;
  size_t index = 0;
  bool operator==(const UsageFault&) const = default;
};

// Splits `args` into the command's `options` and exactly `positional` other words. A word that
// begins with a dash is an option wherever it stands, up to "--", after which every word is
// positional: a file whose name begins with a dash is given as "./-name" or after "--". A lone "-"
// is positional. The word after an option that takes a value is its value, whatever it is; an
// option given twice keeps its last value. Nothing (a usage error) for a word that names none of
// the command's options, an option whose value is missing, or another count of other words; then
// `fault` (when given) says which, and otherwise the fault is kept for TakeUsageFault.
std::optional<SplitArgs> SplitCommandArgs(const CommandArgs& args, size_t positional,
                                          std::initializer_list<CommandOption> options = {},
                                          UsageFault* fault = nullptr);

// The fault of the last split that failed without a `fault` to fill, and forgets it; nothing when
// none failed since the last call.
std::optional<UsageFault> TakeUsageFault();

// Keeps the fault of a command's words that no split finds (two options that name one file) for
// TakeUsageFault: `text` follows "COMMAND: " before the usage. Returns kUsage.
int NoteUsageFault(std::string text);

// The line that names `fault` for the command whose usage line is `usage`, as "retrieve: missing
// FILE": the names of the missing words are those of the usage line.
std::string UsageFaultText(const char* usage, const UsageFault& fault);

// The words of a command that takes no option and exactly `count` words (SplitCommandArgs);
// nothing, a usage error, otherwise.
std::optional<std::vector<std::string>> PositionalArgs(const CommandArgs& args, size_t count);

// One command of the tool, defined in a file of its own and listed in the command table.
struct Command {
  const char* name;
  // Its line of the usage, name first: "status PORT                  print the status line".
  // The bash completion reads the arguments and options from it.
  const char* usage;
  // Runs the command on ports that obey a stop signal; the exit code, kUsage for arguments that
  // do not fit (the command's usage then follows on stderr).
  int (*run)(Environment& env, const CommandArgs& args);
};

}  // namespace doraviz::cli
