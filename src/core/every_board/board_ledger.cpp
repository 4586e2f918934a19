#include "core/every_board/board_ledger.h"

#include <utility>

namespace doraviz {

// A board's reporter: its progress is the record's count received, its first word on the
// operation's end the record's outcome. Called from the board's worker alone.
class BoardLedger::BoardReporter final : public Reporter {
 public:
  BoardReporter(BoardLedger& ledger, size_t index) : ledger_(ledger), index_(index) {}

  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    if (kind == MessageKind::Note) return ledger_.note(index_, text);
    ledger_.end(index_, kind == MessageKind::Success, true, text,
                caption.empty() ? kProgramName : caption);
  }
  // Whatever the operator was to be asked was asked once, before any board was touched; a
  // question a board's operation asks after that gets the one answer given for every board.
  bool askYesNo(const std::string& /*text*/, const std::string& /*caption*/) override {
    return ledger_.yes_;
  }
  void setProgressRange(int32_t low, int32_t high) override {
    ledger_.view_.progressRange(index_, low, high);
  }
  void setProgressPosition(int32_t position) override { ledger_.progressed(index_, position); }

 private:
  BoardLedger& ledger_;
  const size_t index_;
};

BoardLedger::BoardLedger(size_t ports, const EveryBoardWords& words, const StopRequest& stop,
                         BoardLedgerView& view, int32_t total)
    : words_(words),
      stop_(stop),
      view_(view),
      total_(total),
      records_(ports),
      outcomes_(ports),
      statusLines_(ports),
      probesLeft_(ports) {
  for (size_t i = 0; i < ports; ++i)
    reporters_.push_back(std::make_unique<BoardReporter>(*this, i));
}

BoardLedger::~BoardLedger() = default;

void BoardLedger::probed(size_t index, const PortProbe& probe) {
  // A stop refuses every open after it, and cuts a probe's read short.
  const bool stopped = stop_.requested();
  {
    std::lock_guard lock(mutex_);
    records_[index].probeStopped = stopped;
  }
  view_.probeEnded(index, probe);
  std::lock_guard announcing(announcing_);
  bool allIn = false;
  std::vector<ProbeOutcome> outcomes;
  {
    std::lock_guard lock(mutex_);
    outcomes_[index] = probe.outcome;
    if (probe.outcome == ProbeOutcome::Found) ++statusesLeft_;
    allIn = --probesLeft_ == 0;
    outcomes = outcomes_;
  }
  if (allIn) view_.allProbed(outcomes);
  announceStatusesWhenAllIn();
}

void BoardLedger::statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                              const std::string& error) {
  BoardRecord record;
  if (answer) {
    std::lock_guard lock(mutex_);
    BoardRecord& board = records_[index];
    board.status = answer;
    board.type = StatusTypeName(*answer);
    // A count the board's status was to give is unknown when the status was not understood.
    if (!words_.countFromStatus)
      board.count = total_;
    else if (answer->status)
      board.count = answer->recordCount();
    record = board;
  }
  view_.statusIn(index, answer, record,
                 words_.beforeWork.empty() ? words_.working : words_.beforeWork);
  if (!answer) failSilently(index, error);  // its operation never started: counts as failed

  std::lock_guard announcing(announcing_);
  {
    std::lock_guard lock(mutex_);
    // A status exchange that a stop cut off failed for that reason alone.
    statusLines_[index] = answer              ? answer->line
                          : stop_.requested() ? "no status (stopped)"
                                              : "no status (" + error + ")";
    --statusesLeft_;
  }
  announceStatusesWhenAllIn();
}

void BoardLedger::announceStatusesWhenAllIn() {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(mutex_);
    if (probesLeft_ != 0 || statusesLeft_ != 0 || statusesIn_) return;
    statusesIn_ = true;
    lines = statusLines_;
  }
  view_.allStatusesIn(lines);
}

void BoardLedger::skipped(size_t index, const std::string& why) {
  view_.boardSkipped(index, "skipped: " + why);
}

void BoardLedger::working(size_t index) {
  view_.working(index, record(index), words_.working);
}

void BoardLedger::progressed(size_t index, int32_t sent) {
  {
    // The upload puts its bar back to 0 after its outcome; the record keeps the count it reached.
    std::lock_guard lock(mutex_);
    if (records_[index].ended) return;
    records_[index].received = sent;
  }
  view_.progressMoved(index, sent);
}

Reporter& BoardLedger::reporter(size_t index) {
  return *reporters_[index];
}

void BoardLedger::failSilently(size_t index, const std::string& cause) {
  end(index, false, false, cause, words_.failureCaption);
}

void BoardLedger::failWithCause(size_t index, const std::string& cause) {
  BoardRecord record;
  {
    std::lock_guard lock(mutex_);
    BoardRecord& board = records_[index];
    if (board.ended) {
      if (board.complete || cause.empty() || board.text.find(cause) != std::string::npos) return;
      board.text += "; " + cause;
      record = board;
    }
  }
  if (!record.ended) return failSilently(index, cause);
  view_.outcomeGrew(index, record);
}

void BoardLedger::keepAfterStop(size_t index, std::string kept) {
  std::lock_guard lock(mutex_);
  records_[index].keptAfterStop = std::move(kept);
}

void BoardLedger::failAfterOutcome(size_t index, std::string line) {
  std::lock_guard lock(mutex_);
  records_[index].failedAfterOutcome = std::move(line);
}

bool BoardLedger::confirm(const std::string& question, const std::string& caption) {
  return view_.confirmed(question, caption);
}

void BoardLedger::restarting(size_t index) {
  view_.restarting(index, record(index));
}

void BoardLedger::answeredAgain(size_t index, const std::optional<StatusAnswer>& after,
                                const std::string& state) {
  view_.answeredAgain(index, after, state);
}

BoardRecord BoardLedger::record(size_t index) const {
  std::lock_guard lock(mutex_);
  return records_[index];
}

void BoardLedger::end(size_t index, bool complete, bool byMessage, const std::string& text,
                      const std::string& caption) {
  BoardRecord record;
  {
    std::lock_guard lock(mutex_);
    BoardRecord& board = records_[index];
    if (board.ended) return;  // the first word on the operation is its outcome
    board.ended = true;
    board.complete = complete;
    board.toldByMessage = byMessage;
    board.caption = caption;
    board.text = text;
    record = board;
  }
  view_.outcome(index, record);
}

void BoardLedger::note(size_t index, const std::string& text) {
  // Decides nothing, but stays with the outcome: the checksum note of an image.
  std::lock_guard lock(mutex_);
  if (!records_[index].ended) records_[index].notes += " " + text;
}

std::optional<std::string> BoardLedger::stoppedWhere(const BoardRecord& record,
                                                     const PortEnd& end) const {
  if (end.probe.outcome != ProbeOutcome::Found) {
    if (!record.probeStopped || end.probe.outcome == ProbeOutcome::Skipped) return std::nullopt;
    return ProbeStoppedText(end.probe);
  }
  if (!end.stopped || record.complete) return std::nullopt;
  // An operation that ends with the status query: a board that answered it was not cut short.
  if (words_.endsWithStatus && end.statusAnswered) return std::nullopt;
  return StoppedWhere(end, words_, record.received, record.count);
}

EveryBoardResult BoardLedger::finish(const std::vector<PortEnd>& ends) {
  EveryBoardResult result;
  result.stopped = stop_.requested();
  for (size_t i = 0; i < ends.size(); ++i) {
    const PortEnd& end = ends[i];
    BoardRecord record = this->record(i);
    BoardEnd port;
    port.endedBeforeFinish = record.ended;
    port.worked = end.started;
    if (!record.failedAfterOutcome.empty()) ++result.failedAfterOutcome;
    if (!end.skipped.empty()) {
      port.kind = BoardEnd::Kind::Skipped;
      port.where = "skipped: " + end.skipped;
      port.message = words_.failureCaption + ": " + port.where;
      ++result.boards;
      ++result.skipped;
    } else if (std::optional<std::string> where = stoppedWhere(record, end)) {
      // Its own failure followed from the stop: it says where the stop found the board.
      const bool found = end.probe.outcome == ProbeOutcome::Found;
      port.kind = found ? BoardEnd::Kind::Stopped : BoardEnd::Kind::Unprobed;
      port.where = *where;
      port.message = record.message();
      port.kept = record.keptAfterStop;
      // A port whose probe the stop cut short may hold a board or not.
      ++(found ? result.boards : result.unprobed);
    } else if (end.probe.outcome != ProbeOutcome::Found) {
      port.kind = end.probe.outcome == ProbeOutcome::CannotOpen ? BoardEnd::Kind::CannotOpen
                                                                : BoardEnd::Kind::NoBoard;
      port.where = ProbeOutcomeText(end.probe);
      if (port.kind == BoardEnd::Kind::CannotOpen) ++result.unopened;
    } else {
      port.kind = BoardEnd::Kind::Ended;
      ++result.boards;
      if (words_.endsWithStatus) {
        port.complete = end.statusAnswered;
      } else {
        if (!record.ended) {
          // Its row is the face's to end, with the rest of the run's last words.
          std::lock_guard lock(mutex_);
          BoardRecord& board = records_[i];
          board.ended = true;
          board.caption = words_.failureCaption;
          board.text = words_.unended;
          record = board;
        }
        port.complete = record.complete;
        port.message = record.message() + record.notes;
      }
      if (port.complete) ++result.complete;
    }
    port.record = std::move(record);
    result.ports.push_back(std::move(port));
  }
  result.summary = EveryBoardSummary(result.complete, result.boards, result.unopened, words_,
                                     result.unprobed, result.skipped, ends.size());
  return result;
}

}  // namespace doraviz
