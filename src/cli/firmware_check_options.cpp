/*
 * Turns the check's options into a timing, and tells a person at a terminal how long the wait may
 * last. Values are parsed into a local copy, and the caller's timing is set only once all of them
 * have passed, so a false return leaves it empty.
 */
#include "cli/firmware_check_options.h"

#include <charconv>
#include <cstdio>

#include "cli/console.h"

namespace doraviz::cli {

namespace {

constexpr long long kLongestWaitMs = 600'000;

bool Milliseconds(const std::string& text, std::chrono::milliseconds& value) {
  long long parsed = 0;
  // The whole text has to be the number: "250ms" stops at the "m" and is refused, as are an empty
  // text and an overflow.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc{} || end != text.data() + text.size() || parsed < 0 ||
      parsed > kLongestWaitMs)
    return false;
  value = std::chrono::milliseconds(parsed);
  return true;
}

}  // namespace

bool FirmwareCheckFromArgs(const SplitArgs& args, std::optional<FirmwareCheckTiming>& timing) {
  timing.reset();
  FirmwareCheckTiming chosen;
  if (args.has(kCheckFirstOption.name) &&
      !Milliseconds(args.value(kCheckFirstOption.name), chosen.firstQuery))
    return false;
  if (args.has(kCheckLimitOption.name) &&
      !Milliseconds(args.value(kCheckLimitOption.name), chosen.limit))
    return false;
  // An option not given takes part with its default; equal values pass.
  if (chosen.firstQuery > chosen.limit) return false;
  // Tested last, so a bad value is a usage error even with --no-check.
  if (!args.has(kNoCheckOption.name)) timing = chosen;
  return true;
}

void TellCheckWaiting(const FirmwareCheckTiming& timing) {
  if (!StderrIsTerminal()) return;
  // Rounds up to whole seconds: 1500 ms is told as 2.
  std::fprintf(stderr, "%s: waiting for the board to restart (up to %lld seconds)...\n",
               kFirmwareCheckCaption, static_cast<long long>((timing.limit.count() + 999) / 1000));
  std::fflush(stderr);
}

}  // namespace doraviz::cli
