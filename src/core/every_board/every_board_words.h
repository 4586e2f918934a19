#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/probe/probe_boards.h"

namespace doraviz {

// The words in which an operation on every board at once tells its outcomes, the same in the
// command line's every-board commands and the window's All Boards dialog.
struct EveryBoardWords {
  std::string failureCaption = {};  // a failure told without a message: "Upload aborted"
  std::string unended = {};  // an operation that never told its end: "the upload did not end"
  std::string notStarted =
      {};                    // a board a stop kept from its operation: "stopped before the upload"
  std::string working = {};  // the row's state while the operation runs: "uploading"
  // The row's state from the board's status until its operation begins, where the two are apart
  // ("found"); empty: `working` from the status on.
  std::string beforeWork = {};
  std::string unit = {};     // what the row counts: "records"
  std::string summary = {};  // after "n of m ": "boards uploaded completely"
  std::string kept = {};     // after a stop: what each board kept
  // A board stopped once its row's count was complete ("stopped after the image, before the burn
  // command"); empty: "stopped at n of n <unit>" as at any other count.
  std::string stoppedWhenAllSent = {};
  // The row counts what the board's status says it holds (its records), so a board whose status
  // was not understood has no known count.
  bool countFromStatus = false;
  // The run ends with the status query (Find): a board that answered it is complete, and the
  // summary counts the boards found on the ports.
  bool endsWithStatus = false;
};

// The words of each operation are beside it (RetrieveAllWords, ShortcutsAllWords,
// FirmwareAllWords); these are of the probe and the status query alone, as the All Boards dialog's
// Find runs them.
const EveryBoardWords& FindAllWords();

// How the work on one listed port ended, as the operation's results tell it (PortEnds).
struct PortEnd {
  PortProbe probe;
  bool statusAsked = false;     // the status exchange began (it may have failed)
  bool statusAnswered = false;  // and the board answered it
  bool started = false;         // the operation was run on the board
  bool stopped = false;         // a stop had come when the port's worker ended
  std::string skipped = {};     // why the operation left a board that answered alone
};

// What the probe found on a port that holds no board to work on: "cannot be opened: CAUSE",
// "not a board", "skipped: system console"; empty for a board.
std::string ProbeOutcomeText(const PortProbe& probe);

// What is known of a port whose probe a stop refused or cut short: neither that it cannot be
// opened nor that it holds no board. "stopped before the probe", "stopped during the probe".
std::string ProbeStoppedText(const PortProbe& probe);

// Where a stop found the board of `end` (one that was found and that the stop cut short): before
// or during the status query, before the operation, at `received` of `count` units, after
// `received` units when the count is not known (a board whose status was not understood), or with
// the whole count sent.
std::string StoppedWhere(const PortEnd& end, const EveryBoardWords& words, int32_t received,
                         std::optional<int32_t> count);

// "1 port could not be opened", "2 ports could not be opened".
std::string PortsNotOpened(size_t count);

// The run's last line: "n of m <summary>", then "; s boards skipped" when the operation left some
// boards alone, "; k ports could not be opened" when some could not be and "; j ports not probed
// to the end" when a stop cut some probes short; with no board found, "No board was found on any
// port." or "No board was found; k ports could not be opened.". For a run that ends with the status
// query (`words.endsWithStatus`): "n boards found on `ports` ports" and the ports after it.
std::string EveryBoardSummary(size_t complete, size_t boards, size_t unopened,
                              const EveryBoardWords& words, size_t unprobed = 0, size_t skipped = 0,
                              size_t ports = 0);

}  // namespace doraviz
