/*
 * Builds the short texts that tell how a run on every board went, for one port or for the whole
 * run. What differs between operations comes in through EveryBoardWords; the order of the parts
 * and the plural forms are decided here. Apart from Find's constant table of words, the functions
 * keep no state, so each result follows from the arguments alone.
 */
#include "core/every_board/every_board_words.h"

#include "core/report/reporter.h"

namespace doraviz {

const EveryBoardWords& FindAllWords() {
  // Static because callers are given a reference, which must stay valid after the call.
  static const EveryBoardWords words{.failureCaption = kProgramName,
                                     .unended = "no status",
                                     .working = "found",
                                     .endsWithStatus = true};
  return words;
}

std::string ProbeOutcomeText(const PortProbe& probe) {
  switch (probe.outcome) {
    case ProbeOutcome::CannotOpen:
      return "cannot be opened: " + probe.openError;
    case ProbeOutcome::NoBoard:
      return "not a board";
    case ProbeOutcome::Skipped:
      return "skipped: system console";
    case ProbeOutcome::Found:
      break;
  }
  return {};
}

std::string ProbeStoppedText(const PortProbe& probe) {
  return probe.outcome == ProbeOutcome::CannotOpen ? "stopped before the probe"
                                                   : "stopped during the probe";
}

std::string StoppedWhere(const PortEnd& end, const EveryBoardWords& words, int32_t received,
                         std::optional<int32_t> count) {
  // The tests follow the stages of a port's work, and each one relies on those before it:
  // `received` means something only once the operation has started.
  if (!end.statusAsked) return "stopped before the status query";
  if (!end.started)
    return end.statusAnswered ? words.notStarted : "stopped during the status query";
  if (!count) return "stopped after " + std::to_string(received) + " " + words.unit;
  // With FirmwareAllWords and a count of 1000, 1000 received gives "stopped after the image,
  // before the burn command", while 400 gives "stopped at 400 of 1000 image bytes".
  if (!words.stoppedWhenAllSent.empty() && received >= *count) return words.stoppedWhenAllSent;
  return "stopped at " + std::to_string(received) + " of " + std::to_string(*count) + " " +
         words.unit;
}

std::string PortsNotOpened(size_t count) {
  return std::to_string(count) +
         (count == 1 ? " port could not be opened" : " ports could not be opened");
}

namespace {

std::string Counted(size_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

std::string EveryBoardSummary(size_t complete, size_t boards, size_t unopened,
                              const EveryBoardWords& words, size_t unprobed, size_t skipped,
                              size_t listed) {
  // A Find that met no board falls through to the "No board was found" lines below.
  if (words.endsWithStatus && boards != 0) {
    std::string summary = Counted(boards, "board") + " found on " + Counted(listed, "port");
    if (unopened != 0) summary += "; " + PortsNotOpened(unopened);
    if (unprobed != 0) summary += "; " + Counted(unprobed, "port") + " not probed to the end";
    return summary;
  }
  // Each part brings its own leading "; ", so the parts can follow either ending. No boards and
  // two unopened ports give "No board was found; 2 ports could not be opened."
  std::string ports;
  if (skipped != 0)
    ports += "; " + std::to_string(skipped) + (skipped == 1 ? " board skipped" : " boards skipped");
  if (unopened != 0) ports += "; " + PortsNotOpened(unopened);
  if (unprobed != 0)
    ports += "; " + std::to_string(unprobed) +
             (unprobed == 1 ? " port not probed to the end" : " ports not probed to the end");
  if (boards == 0)
    return ports.empty() ? "No board was found on any port." : "No board was found" + ports + ".";
  return std::to_string(complete) + " of " + std::to_string(boards) + " " + words.summary + ports;
}

}  // namespace doraviz
