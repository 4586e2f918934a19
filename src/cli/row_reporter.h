#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "cli/live_table.h"
#include "core/report/reporter.h"
#include "core/retrieval/upload.h"

namespace doraviz::cli {

// The reporter of one board's operation in retrieve-all and its kin: progress goes into the
// board's row of the live table, and the outcome message is kept, to be printed with the others at
// the end. A row whose operation failed after a stop signal reads "stopped". Each board has its
// own, called from that board's worker. A failure told without a message carries `failureCaption`
// (the upload's "Upload aborted" unless told otherwise).
class RowReporter final : public Reporter {
 public:
  RowReporter(LiveTable& table, size_t row, std::string failureCaption = kUploadAbortedCaption,
              std::string unended = "the upload did not end")
      : table_(table),
        row_(row),
        failureCaption_(std::move(failureCaption)),
        unended_(std::move(unended)) {}

  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override;
  void setProgressPosition(int32_t position) override;
  // The answer given once for every board (false unless told otherwise).
  bool askYesNo(const std::string& text, const std::string& caption) override;
  void answerYes(bool yes) { yes_ = yes; }

  // Ends the row without a message: the upload failed where the windows stay silent, or never
  // started. `cause` is told on the row and in the outcome line.
  void failSilently(const std::string& cause);
  // The operation failed for `cause`: ends the row as failSilently does when no message told the
  // outcome, and otherwise adds the cause to a failure's message that does not tell it yet
  // ("File Open Error: Unable to create output file; CAUSE").
  void failWithCause(const std::string& cause);

  // The outcome as `retrieve` prints it ("Upload complete: ...", "Upload aborted: ..."), once the
  // upload has ended, with the notes that came before it at its end.
  std::string outcomeLine() const;
  // True when the upload's outcome was a success.
  bool complete() const;

 private:
  LiveTable& table_;
  const size_t row_;
  const std::string failureCaption_;
  const std::string unended_;
  bool yes_ = false;
  mutable std::mutex mutex_;
  std::optional<std::string> outcome_;
  std::string notes_;  // the notes told before the outcome, each after a blank
  bool complete_ = false;
};

}  // namespace doraviz::cli
