#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/every_board/each_board_at_once.h"
#include "core/every_board/every_board_words.h"
#include "core/link/stop_request.h"
#include "core/probe/probe_boards.h"
#include "core/report/reporter.h"
#include "core/status/status_query.h"

namespace doraviz {

// What is known of one listed port during a run on every board at once, as it stands.
struct BoardRecord {
  std::optional<StatusAnswer> status;  // once the board answered its status query
  std::string type;                    // the status line's type name, once the board answered
  std::optional<int32_t> count;  // the row's total (records, entries, image bytes), where known
  int32_t received = 0;          // how far the operation got; kept once the outcome is in
  bool probeStopped = false;     // a stop had come when the port's probe ended
  // The outcome: the first word on the operation's end (a note decides nothing).
  bool ended = false;
  bool complete = false;
  bool toldByMessage = false;      // the operation's own message; otherwise a cause the run gave
  std::string caption;             // the message's caption, or the operation's failure caption
  std::string text;                // the message, or the cause
  std::string notes;               // the notes told before the outcome, each after a blank
  std::string keptAfterStop;       // what the board kept should a stop cut its operation short
  std::string failedAfterOutcome;  // a failure its outcome does not tell: "FILE: the trace ..."

  // The whole message: "Upload complete: 300 records uploaded to ..."; empty before the outcome.
  std::string message() const { return ended ? caption + ": " + text : std::string(); }
};

// What a face (the command line's table, the All Boards dialog) is told as the ledger changes. Each
// call comes from the worker of that port, except the two "all in" calls, which come from the
// worker whose news completed them, so several come at the same time.
class BoardLedgerView {
 public:
  virtual ~BoardLedgerView() = default;

  virtual void probeEnded(size_t /*index*/, const PortProbe& /*probe*/) {}
  // Every port's probe has ended: what each found, in the order of the list.
  virtual void allProbed(const std::vector<ProbeOutcome>& /*outcomes*/) {}
  // The board on port `index` answered its status (`answer`) and goes on as `state` says, or its
  // status exchange failed (no answer, `statusLine` "no status (...)"; its outcome follows).
  virtual void statusIn(size_t /*index*/, const std::optional<StatusAnswer>& /*answer*/,
                        const BoardRecord& /*record*/, const std::string& /*state*/) {}
  // Every found board's status exchange has ended, after allProbed; `statusLines` are each port's
  // (empty for a port that holds no board).
  virtual void allStatusesIn(const std::vector<std::string>& /*statusLines*/) {}
  // The board is about to hear its operation: `state` (words().working).
  virtual void working(size_t /*index*/, const BoardRecord& /*record*/,
                       const std::string& /*state*/) {}
  // The operation leaves the board alone: `state` is "skipped: WHY".
  virtual void boardSkipped(size_t /*index*/, const std::string& /*state*/) {}
  virtual void progressRange(size_t /*index*/, int32_t /*low*/, int32_t /*high*/) {}
  virtual void progressMoved(size_t /*index*/, int32_t /*received*/) {}
  // The board's first word on its operation's end has come (`record.ended`).
  virtual void outcome(size_t /*index*/, const BoardRecord& /*record*/) {}
  // A failure's message grew by the cause it did not tell.
  virtual void outcomeGrew(size_t /*index*/, const BoardRecord& /*record*/) {}
  // After its outcome the board was sent a command that restarts it, and is waited for (the
  // firmware update's burn, before its version check).
  virtual void restarting(size_t /*index*/, const BoardRecord& /*record*/) {}
  // The wait has ended: the board answered its status again (`after`; nothing when it did not
  // come back), and its row's last state is `state` ("runs 2.00", "failed: did not come back").
  virtual void answeredAgain(size_t /*index*/, const std::optional<StatusAnswer>& /*after*/,
                             const std::string& /*state*/) {}
  // The operation's one question before it touches any board (`caption` its box's), asked on the
  // thread that runs the operation: true goes on. No, the safe answer, unless a face asks.
  virtual bool confirmed(const std::string& /*question*/, const std::string& /*caption*/) {
    return false;
  }
};

// How one listed port ended, as the run's result tells it.
struct BoardEnd {
  enum class Kind {
    NoBoard,     // the probe found no board, or skipped the port (`where` says which)
    CannotOpen,  // the port could not be opened: `where` is "cannot be opened: CAUSE"
    Unprobed,    // a stop refused or cut short its probe: `where`
    Skipped,     // the operation left the board alone: `where` is "skipped: WHY"
    Stopped,     // a stop cut the board's work short: `where` says where it found the board
    Ended,       // the board's operation told its outcome (or never did: `message` says so)
  };
  Kind kind = Kind::NoBoard;
  std::string where;
  // The board's whole message, with its notes for an outcome (Ended); for a stopped board the
  // message it told before the stop, if any; for a skipped one "CAPTION: skipped: WHY".
  std::string message;
  bool complete = false;
  std::string kept;    // Stopped: what the board kept ("; the records received so far ...")
  BoardRecord record;  // as it stood at the run's end
  bool endedBeforeFinish = false;  // its outcome had come before the run's end
  bool worked = false;             // the operation was run on the board
};

// The result of a run on every board at once: each port's end in the order of the list, the
// counts, and the summary line ("n of m boards uploaded completely; ...").
struct EveryBoardResult {
  std::vector<BoardEnd> ports;
  size_t boards = 0;  // boards found, a board whose probe a stop cut short not counted
  size_t complete = 0;
  size_t unopened = 0;
  size_t unprobed = 0;
  size_t skipped = 0;
  size_t failedAfterOutcome = 0;
  bool stopped = false;  // a stop had been asked for by the run's end
  std::string summary;
  // Boards were found, every one of them completed its operation and every port was probed to
  // the end (a failure after an outcome aside).
  bool allComplete() const {
    return boards != 0 && complete == boards && unopened == 0 && unprobed == 0;
  }
};

// The one ledger of a run on every board at once (retrieve-all and its kin on the command line,
// the All Boards dialog): each port's record, the rules by which it changes, and the run's result.
// The rules: a board's first word on its operation's end is its outcome, and a later one changes
// nothing; a note stays with the outcome and decides nothing; a question a board's operation asks
// gets the one answer given for every board (the safe No unless told otherwise); the count received
// is kept once the outcome is in; a board that a stop cut short says where the stop found it. It is
// the one observer of the run's work (BoardsObserver): the operation hands it each port's news.
// Every member may be called from any port's worker; a port's record is changed by its worker
// alone.
class BoardLedger final : public BoardsObserver {
 public:
  // `stop` is the run's stop, the one its work obeys; `view` hears every change. `total` is what
  // each board's row counts up to where its status does not say (`words.countFromStatus`): the
  // entries or image bytes to send.
  BoardLedger(size_t ports, const EveryBoardWords& words, const StopRequest& stop,
              BoardLedgerView& view, int32_t total = 0);
  ~BoardLedger();
  BoardLedger(const BoardLedger&) = delete;
  BoardLedger& operator=(const BoardLedger&) = delete;

  const EveryBoardWords& words() const { return words_; }

  // The answer every board's questions get (false unless told otherwise); given before the run.
  void answerEveryQuestion(bool yes) { yes_ = yes; }

  void probed(size_t index, const PortProbe& probe) override;
  // The board's status exchange has ended: `answer`, or nothing with the reason in `error`.
  void statusEnded(size_t index, const std::optional<StatusAnswer>& answer,
                   const std::string& error) override;
  // The operation leaves the board on port `index` alone: `why`.
  void skipped(size_t index, const std::string& why) override;
  // The board is about to hear its operation: its row says `words().working`.
  void working(size_t index);
  // The board's operation moved on: `sent` of its count.
  void progressed(size_t index, int32_t sent);

  // The reporter of the board on port `index`: its messages become its outcome, its progress the
  // record's count received.
  Reporter& reporter(size_t index);
  // Ends the board's operation without a message of its own: it failed where the windows stay
  // silent, or never began. `cause` is the outcome's text.
  void failSilently(size_t index, const std::string& cause);
  // The operation failed for `cause`: ends it as failSilently does when no message told the
  // outcome, and otherwise adds the cause to a failure's message that does not tell it yet
  // ("File Open Error: Unable to create output file; CAUSE").
  void failWithCause(size_t index, const std::string& cause);
  // What the board kept should a stop cut its operation short, told after where the stop found it.
  void keepAfterStop(size_t index, std::string kept);
  // A failure of the board that its outcome does not tell; the run does not succeed.
  void failAfterOutcome(size_t index, std::string line);
  // The operation's one question for every board, put to the face (BoardLedgerView::confirmed).
  bool confirm(const std::string& question, const std::string& caption);
  // The board was sent a command that restarts it, and is waited for (BoardLedgerView).
  void restarting(size_t index);
  // The wait has ended: what the board answered, and its row's last state.
  void answeredAgain(size_t index, const std::optional<StatusAnswer>& after,
                     const std::string& state);

  // The record of port `index` as it stands.
  BoardRecord record(size_t index) const;

  // Once every port's worker has ended, with how far each got (PortEnds): each port's end, the
  // counts and the summary. A board that never told its outcome is given `words().unended`.
  EveryBoardResult finish(const std::vector<PortEnd>& ends);

 private:
  class BoardReporter;
  friend class BoardReporter;

  void end(size_t index, bool complete, bool byMessage, const std::string& text,
           const std::string& caption);
  void note(size_t index, const std::string& text);
  // Tells the view every status is in, once, when the last probe and status are; called with
  // announcing_ held.
  void announceStatusesWhenAllIn();
  // Where the stop found the board of `end` when it cut that board's work short; nothing when the
  // board's work ended by itself.
  std::optional<std::string> stoppedWhere(const BoardRecord& record, const PortEnd& end) const;

  const EveryBoardWords& words_;
  const StopRequest& stop_;
  BoardLedgerView& view_;
  const int32_t total_;
  bool yes_ = false;
  std::vector<std::unique_ptr<BoardReporter>> reporters_;

  // Held while the view hears that every probe, then every status, is in: the one after the other.
  std::mutex announcing_;
  mutable std::mutex mutex_;  // guards what follows
  std::vector<BoardRecord> records_;
  std::vector<ProbeOutcome> outcomes_;
  std::vector<std::string> statusLines_;
  size_t probesLeft_;
  size_t statusesLeft_ = 0;
  bool statusesIn_ = false;
};

}  // namespace doraviz
