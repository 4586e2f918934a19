#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/link/environment.h"
#include "core/status/status_query.h"

namespace doraviz {

// The proof a firmware update can give: after the burn command the board restarts, and once it is
// back its status reply tells the version it runs. The loader offers no read-back of what it
// burned, so a new version is the one sign that the board took the image; it does not show that
// the image was the one meant, only that the board runs a firmware other than before.

inline constexpr const char* kFirmwareCheckCaption = "Firmware Check";

// When the board is asked, counted from the moment the burn command went out: first after
// `firstQuery` (the board takes about 10 seconds to burn and boot), then every `interval` from the
// start of the query before (at once after a query that took longer), and no query is due after
// `limit`. A query due within the limit is made even when the wait can only begin it later (the
// computer stalled), so the board is always asked once after such a stall before it is given up.
struct FirmwareCheckTiming {
  std::chrono::milliseconds firstQuery{10'000};
  std::chrono::milliseconds interval{1'000};
  std::chrono::milliseconds limit{30'000};
};

enum class FirmwareCheckOutcome {
  kNewVersion,     // it answered with a version other than before: it took the new firmware
  kSameVersion,    // it answered with the version it ran before: it did not take the new firmware
  kNoAnswer,       // no understood status reply within the limit: it did not come back
  kUnknownBefore,  // it answered, but its version before the update is not known
  kStopped,        // a stop ended the wait before the board answered
};

// What the check found: the version before and after (versions times 100, as the board tells
// them), how many status queries it took and the status the board answered last.
struct FirmwareCheck {
  FirmwareCheckOutcome outcome = FirmwareCheckOutcome::kNoAnswer;
  std::optional<int32_t> versionBefore;
  std::optional<int32_t> versionAfter;
  std::optional<StatusAnswer> statusAfter;  // the understood answer, when one came
  int queries = 0;
  std::chrono::milliseconds waited{0};  // from the burn command to the end of the check
  std::string lastError;  // why the last query got no answer, when none was understood

  bool tookNewFirmware() const { return outcome == FirmwareCheckOutcome::kNewVersion; }
};

// "2.00" for 200, "1.04" for 104: the version with two places, as the operator reads it.
std::string FirmwareVersionText(int32_t versionCode);

// Waits for the board on `portName` to come back after the burn command that went out at
// `burnSentAt` (the clock's time) and asks its status with the ordinary status exchange
// (AskBoardStatus) until it answers with a reply that is understood or the limit has passed.
// Sends nothing but status queries. The environment's stop is looked at at least every 50 ms of
// the wait and after every query (whose read it cuts short): a stop ends the check at once
// (kStopped).
FirmwareCheck CheckFirmwareAfterBurn(Environment& env, const std::string& portName,
                                     std::optional<int32_t> versionBefore,
                                     std::chrono::nanoseconds burnSentAt,
                                     const FirmwareCheckTiming& timing);

// What the check found, for the operator, after "Firmware Check: " or "the board ": "now runs
// version 2.00 (was 1.04)", "still runs version 1.04: it did not take the new firmware ...".
std::string FirmwareCheckText(const FirmwareCheck& check, const FirmwareCheckTiming& timing);

}  // namespace doraviz
