#pragma once

#include <cstdio>
#include <string>

#include "core/report/reporter.h"

namespace doraviz::cli {

// Messages as "Caption: text", by their kind: a success on stdout (on stderr under --json), a
// failure or a note on stderr; progress on stderr, only when stderr is a terminal, from a range set
// until the next message.
class CliReporter final : public Reporter {
 public:
  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override;
  bool askYesNo(const std::string& text, const std::string& caption) override;
  void setProgressRange(int32_t low, int32_t high) override;
  void setProgressPosition(int32_t position) override;

  // Answer yes to every question (--yes).
  void assumeYes(bool yes) { assumeYes_ = yes; }
  // True once a message reported a failure.
  bool failed() const { return failed_; }
  // The last message shown, as its line reads ("Upload complete: 3 records uploaded to r.csv");
  // empty before the first.
  const std::string& lastLine() const { return lastLine_; }

 private:
  bool assumeYes_ = false;
  bool failed_ = false;
  std::string lastLine_;
  bool progressShown_ = false;
  bool progressEnded_ = false;  // a message came after the last range was set
  int32_t low_ = 0, high_ = 0;
};

// Asks a person at a terminal: "Caption: text [y/N] " on stderr, and a line from stdin. True only
// for "y" or "yes"; an empty line, the end of input and a stop signal are No.
bool AskOnTerminal(const std::string& text, const std::string& caption);

}  // namespace doraviz::cli
