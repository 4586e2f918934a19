#include <algorithm>
#include <utility>

#include "cli/command.h"

namespace doraviz::cli {

std::optional<SplitArgs> SplitCommandArgs(const CommandArgs& args, size_t positional,
                                          std::initializer_list<CommandOption> options) {
  SplitArgs split;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      split.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&](const CommandOption& o) { return word == o.name; });
    if (option == options.end()) return std::nullopt;
    std::string value;
    if (option->takesValue) {
      if (++i == args.size()) return std::nullopt;
      value = args[i];
    }
    split.options[word] = value;
  }
  if (split.positional.size() != positional) return std::nullopt;
  return split;
}

std::optional<std::vector<std::string>> PositionalArgs(const CommandArgs& args, size_t count) {
  std::optional<SplitArgs> split = SplitCommandArgs(args, count);
  if (!split) return std::nullopt;
  return std::move(split->positional);
}

}  // namespace doraviz::cli
