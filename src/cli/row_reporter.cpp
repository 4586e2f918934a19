#include "cli/row_reporter.h"

#include "cli/stop_signals.h"

namespace doraviz::cli {

void RowReporter::showMessage(MessageKind kind, const std::string& text,
                              const std::string& caption) {
  if (kind == MessageKind::Note) {
    // Decides nothing, but stays with the outcome line: the checksum note of an image.
    std::lock_guard lock(mutex_);
    if (!outcome_) notes_ += " " + text;
    return;
  }
  const std::string shown = caption.empty() ? kProgramName : caption;
  const bool complete = kind == MessageKind::Success;
  {
    std::lock_guard lock(mutex_);
    if (outcome_) return;  // the first word on the upload is its outcome
    outcome_ = shown + ": " + text;
    complete_ = complete;
  }
  // The row has room for the reason only; the whole message comes at the end.
  table_.finish(row_, complete        ? "done"
                      : Interrupted() ? "stopped"
                                      : "failed: " + text.substr(0, text.find(';')));
}

void RowReporter::setProgressPosition(int32_t position) {
  {
    // The window's bar goes back to 0 after the outcome; the row keeps the count received.
    std::lock_guard lock(mutex_);
    if (outcome_) return;
  }
  table_.setReceived(row_, position);
}

bool RowReporter::askYesNo(const std::string& /*text*/, const std::string& /*caption*/) {
  return yes_;
}

void RowReporter::failSilently(const std::string& cause) {
  {
    std::lock_guard lock(mutex_);
    if (outcome_) return;
    outcome_ = failureCaption_ + ": " + cause;
  }
  table_.finish(row_, Interrupted() ? "stopped" : "failed: " + cause);
}

void RowReporter::failWithCause(const std::string& cause) {
  {
    std::lock_guard lock(mutex_);
    if (outcome_) {
      if (!complete_ && !cause.empty() && outcome_->find(cause) == std::string::npos)
        *outcome_ += "; " + cause;
      return;
    }
  }
  failSilently(cause);
}

std::string RowReporter::outcomeLine() const {
  std::lock_guard lock(mutex_);
  return outcome_.value_or(failureCaption_ + ": " + unended_) + notes_;
}

bool RowReporter::complete() const {
  std::lock_guard lock(mutex_);
  return complete_;
}

}  // namespace doraviz::cli
