/*
 * Sorts a command's words into options and positional words in one pass from left to right, and
 * words the fault when they do not fit. The pass ends at the first fault, which goes to the
 * caller's UsageFault or else to a single kept slot, where a newer fault replaces an older one.
 * RunCommandLine empties that slot before a command runs and reads it only after kUsage, so a
 * command must return kUsage for its fault to be shown.
 */
#include <algorithm>
#include <sstream>
#include <utility>

#include "cli/command.h"

namespace doraviz::cli {

namespace {

// The fault of the last failed split that had no `fault` of its own to fill.
std::optional<UsageFault>& KeptFault() {
  static std::optional<UsageFault> fault;
  return fault;
}

// Returns nullopt so that a caller can fail in one return statement. When `out` is given, the kept
// fault is left untouched.
std::nullopt_t Fail(UsageFault* out, UsageFault fault) {
  if (out)
    *out = std::move(fault);
  else
    KeptFault() = std::move(fault);
  return std::nullopt;
}

// The names of the words a usage line gives after the command's name, up to its description
// (two blanks) and leaving out the options in brackets: "retrieve PORT FILE" gives PORT, FILE.
std::vector<std::string> PositionalNames(const char* usage) {
  std::string line(usage);
  line = line.substr(0, line.find("  "));
  std::istringstream words(line);
  std::string word;
  std::vector<std::string> names;
  words >> word;  // the command's name
  int depth = 0;
  // Opening brackets count before the test and closing ones after it, so both ends of an option
  // are left out: in "[--trace FILE]" the depth is 1 when either word is tested, and 0 again
  // afterwards.
  while (words >> word) {
    for (char c : word) {
      if (c == '[') ++depth;
    }
    if (depth == 0) names.push_back(word);
    for (char c : word) {
      if (c == ']') --depth;
    }
  }
  return names;
}

}  // namespace

std::optional<SplitArgs> SplitCommandArgs(const CommandArgs& args, size_t positional,
                                          std::initializer_list<CommandOption> options,
                                          UsageFault* fault) {
  SplitArgs split;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // The length test comes first: it makes an empty word and a lone "-" positional.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      if (split.positional.size() == positional)
        return Fail(fault, {UsageFault::Kind::ExtraWord, word, split.positional.size()});
      split.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&](const CommandOption& o) { return word == o.name; });
    if (option == options.end()) return Fail(fault, {UsageFault::Kind::UnknownOption, word, 0});
    std::string value;
    if (option->takesValue) {
      // Stepping `i` here consumes the value, so in "--trace --yes" the second word is never
      // looked up as an option.
      if (++i == args.size()) return Fail(fault, {UsageFault::Kind::MissingValue, word, 0});
      value = args[i];
    }
    // An option without a value is stored with an empty one, so has() is the way to ask for it.
    split.options[word] = value;
  }
  // The count found is also the index of the first missing word: one word for "retrieve PORT FILE"
  // gives index 1, which UsageFaultText names as FILE.
  if (split.positional.size() < positional)
    return Fail(fault, {UsageFault::Kind::MissingWord, "", split.positional.size()});
  return split;
}

std::optional<std::vector<std::string>> PositionalArgs(const CommandArgs& args, size_t count) {
  std::optional<SplitArgs> split = SplitCommandArgs(args, count);
  if (!split) return std::nullopt;
  return std::move(split->positional);
}

std::optional<UsageFault> TakeUsageFault() {
  return std::exchange(KeptFault(), std::nullopt);
}

int NoteUsageFault(std::string text) {
  KeptFault() = UsageFault{UsageFault::Kind::Other, std::move(text), 0};
  return kUsage;
}

std::string UsageFaultText(const char* usage, const UsageFault& fault) {
  std::string name(usage);
  name = name.substr(0, name.find(' '));
  std::string text;
  switch (fault.kind) {
    case UsageFault::Kind::UnknownOption:
      text = "unknown option '" + fault.word + "'";
      break;
    case UsageFault::Kind::MissingValue:
      text = "option '" + fault.word + "' needs a value";
      break;
    case UsageFault::Kind::MissingWord: {
      const std::vector<std::string> names = PositionalNames(usage);
      // Falls back to "argument" when the usage line names fewer words than the command asked the
      // split for.
      text = "missing " + (fault.index < names.size() ? names[fault.index] : "argument");
      break;
    }
    case UsageFault::Kind::ExtraWord:
      text = "unexpected argument '" + fault.word + "'";
      break;
    case UsageFault::Kind::Other:
      text = fault.word;
      break;
  }
  return name + ": " + text;
}

}  // namespace doraviz::cli
