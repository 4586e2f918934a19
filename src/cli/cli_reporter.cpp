#include "cli/cli_reporter.h"

#include <cctype>
#include <cstdio>

#include "cli/console.h"
#include "cli/json_output.h"
#include "cli/stop_signals.h"

namespace doraviz::cli {

void CliReporter::showMessage(MessageKind kind, const std::string& text,
                              const std::string& caption) {
  const std::string shown = caption.empty() ? kProgramName : caption;
  const bool success = kind == MessageKind::Success;
  if (progressShown_) {
    std::fputc('\n', stderr);
    progressShown_ = false;
  }
  // A message ends the progress line: a position after it (the window's bar going back to 0) is
  // not drawn, or it would stand after the outcome where the shell's prompt begins.
  progressEnded_ = true;
  if (kind == MessageKind::Failure) failed_ = true;
  // Once a stop signal came, the failure it caused is told by the one interrupted line instead;
  // only a success is still shown.
  if (!success && Interrupted()) return;
  lastLine_ = shown + ": " + text;
  std::fprintf(success ? TextOut() : stderr, "%s\n", lastLine_.c_str());
}

bool CliReporter::askYesNo(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s %s\n", caption.empty() ? kProgramName : caption.c_str(),
               text.c_str(), assumeYes_ ? "(yes, --yes given)" : "(no; give --yes to confirm)");
  return assumeYes_;
}

bool AskOnTerminal(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s [y/N] ", caption.empty() ? kProgramName : caption.c_str(),
               text.c_str());
  std::fflush(stderr);
  char line[64];
  // A stop signal interrupts the read (its handler leaves calls unrestarted).
  if (!std::fgets(line, sizeof line, stdin) || Interrupted()) {
    std::fputc('\n', stderr);
    return false;
  }
  std::string answer(line);
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "y" || answer == "yes";
}

void CliReporter::setProgressRange(int32_t low, int32_t high) {
  low_ = low;
  high_ = high;
  progressEnded_ = false;
}

void CliReporter::setProgressPosition(int32_t position) {
  if (progressEnded_ || !StderrIsTerminal() || high_ <= low_) return;
  std::fprintf(stderr, "\r%d/%d", position, high_);
  std::fflush(stderr);
  progressShown_ = true;
}

}  // namespace doraviz::cli
