#include "core/firmware/firmware_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace doraviz {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// How often a waiting check looks at the stop.
constexpr nanoseconds kStopLook = milliseconds(50);

// Sleeps until `until`, looking at the stop every 50 ms. False when a stop came.
bool WaitUntil(Clock& clock, nanoseconds until, const StopRequest& stop) {
  for (;;) {
    if (stop.requested()) return false;
    const nanoseconds now = clock.now();
    if (now >= until) return true;
    clock.sleep(std::min(until - now, kStopLook));
  }
}

std::string Seconds(milliseconds ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>((ms.count() + 999) / 1000));
  return text;
}

}  // namespace

std::string FirmwareVersionText(int32_t versionCode) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%d.%02d", versionCode < 0 ? "-" : "",
                std::abs(versionCode / 100), std::abs(versionCode % 100));
  return text;
}

FirmwareCheck CheckFirmwareAfterBurn(Environment& env, const std::string& portName,
                                     std::optional<int32_t> versionBefore, nanoseconds burnSentAt,
                                     const FirmwareCheckTiming& timing) {
  FirmwareCheck check;
  check.versionBefore = versionBefore;
  const nanoseconds limit = burnSentAt + timing.limit;
  nanoseconds next = burnSentAt + timing.firstQuery;
  auto end = [&](FirmwareCheckOutcome outcome) {
    check.outcome = outcome;
    check.waited = std::chrono::duration_cast<milliseconds>(env.clock.now() - burnSentAt);
    return check;
  };
  while (next <= limit) {
    if (!WaitUntil(env.clock, next, env.stop)) return end(FirmwareCheckOutcome::kStopped);
    const nanoseconds asked = env.clock.now();
    ++check.queries;
    std::string error;
    std::optional<StatusAnswer> answer = AskBoardStatus(env, portName, &error);
    if (env.stop.requested()) return end(FirmwareCheckOutcome::kStopped);
    if (answer && answer->status) {
      check.versionAfter = answer->status->versionCode;
      check.statusAfter = std::move(answer);
      if (!versionBefore) return end(FirmwareCheckOutcome::kUnknownBefore);
      return end(*check.versionAfter == *versionBefore ? FirmwareCheckOutcome::kSameVersion
                                                       : FirmwareCheckOutcome::kNewVersion);
    }
    // A board still booting says nothing, or something that is not its status yet.
    check.lastError = answer ? RejectedReplyText(*answer) : error;
    // Whether another query is due follows from when this one began, not from the clock after
    // it: a computer that stalls during a query (suspended, or too busy to run the wait) while
    // the board still boots asks it once more before it says the board did not come back. A
    // query whose moment has passed begins at once.
    next = asked + timing.interval;
  }
  return end(FirmwareCheckOutcome::kNoAnswer);
}

std::string FirmwareCheckText(const FirmwareCheck& check, const FirmwareCheckTiming& timing) {
  const std::string before =
      check.versionBefore ? FirmwareVersionText(*check.versionBefore) : std::string();
  const std::string after =
      check.versionAfter ? FirmwareVersionText(*check.versionAfter) : std::string();
  switch (check.outcome) {
    case FirmwareCheckOutcome::kNewVersion:
      return "now runs version " + after + " (was " + before + ")";
    case FirmwareCheckOutcome::kSameVersion:
      return "still runs version " + before +
             " after restarting: it did not take the new firmware. Update it again; if it keeps "
             "its old version, the image may not be meant for this board";
    case FirmwareCheckOutcome::kUnknownBefore:
      return "now runs version " + after +
             "; its version before the update is not known, so this does not show that it took "
             "the new firmware";
    case FirmwareCheckOutcome::kStopped:
      return "not finished: stopped while waiting for the board to restart; its version was not "
             "read back (ask its status once it has restarted)";
    case FirmwareCheckOutcome::kNoAnswer:
      break;
  }
  std::string text = "did not come back: no status answer within " + Seconds(timing.limit) +
                     " seconds of the burn command";
  if (!check.lastError.empty()) text += " (" + check.lastError + ")";
  return text +
         ". Restart it (unplug it and plug it in) and ask its status; if it still does not "
         "answer, update it again";
}

}  // namespace doraviz
