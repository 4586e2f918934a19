#pragma once

#include <cstdint>
#include <string>

namespace doraviz {

// What a message tells: how the operation ended, or a remark on the way. Every message says which,
// so a caller that acts on the outcome (the command line's stream and exit code) never reads it
// from the wording.
enum class MessageKind {
  Success,  // the operation did what was asked
  Failure,  // it did not, or not all of it
  Note,     // a remark that decides nothing; the outcome comes in a message of its own
};

// What the operator is told when the port chosen for an operation cannot be opened.
inline constexpr const char* kCouldNotOpenPortText = "Could not open COM port";

// How a board operation speaks to the operator. Windows implement it with message boxes and
// progress bars; the command-line tool prints; tests record what they were asked.
class Reporter {
 public:
  virtual ~Reporter() = default;

  // Shows a message with an OK button and returns when it was dismissed. An empty caption means
  // the program's own name.
  virtual void showMessage(MessageKind kind, const std::string& text,
                           const std::string& caption) = 0;

  // Asks a yes/no question; the safe answer (No) is the default.
  virtual bool askYesNo(const std::string& /*text*/, const std::string& /*caption*/) {
    return false;
  }

  // The port `port` that the operator chose cannot be opened; `error` says why, as the open gave it
  // ("ttyS1: the port is in use by another program"). Shows "Could not open COM port" under
  // `caption`; a window adds the cause in words and what to do (PortOpenFailureText).
  virtual void portNotOpened(const std::string& caption, const std::string& /*port*/,
                             const std::string& /*error*/) {
    showMessage(MessageKind::Failure, kCouldNotOpenPortText, caption);
  }

  virtual void setProgressRange(int32_t /*low*/, int32_t /*high*/) {}
  virtual void setProgressPosition(int32_t /*position*/) {}
};

// The name of the program file without its extension: the caption of a message given none.
inline constexpr const char* kProgramName = "doraviz";

}  // namespace doraviz
