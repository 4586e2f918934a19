/*
 * Sends one firmware image to many boards in two parallel rounds with a single question between
 * them, then words what came of it. The first round probes the ports and asks for status, the
 * calling thread picks the boards and asks for consent, and the second round runs UpdateOne on
 * each chosen board. FirmwareAll is both the operation and its observer: run() passes itself
 * along, and the callbacks feed the ledger and the trace files from the workers. The results land
 * in boards_, which the afterword and the document members read once run() has returned.
 */
#include "core/firmware/firmware_all.h"

#include <cstdio>
#include <map>

#include "core/firmware/firmware_json.h"
#include "core/firmware/firmware_update.h"
#include "core/link/run_at_once.h"

namespace doraviz {

namespace {

// The update of the board on port `index`, as the single-board update runs it.
FirmwareResult UpdateOne(Environment& env, size_t index, const std::string& board,
                         const StatusAnswer& status, const FirmwareImage& image,
                         FirmwareObserver& observer,
                         const std::optional<FirmwareCheckTiming>& check) {
  std::string portName = board;
  Reporter& reporter = observer.reporter(index);
  // The code starts at 1, so a port that does not open or a trace that cannot be made leaves a
  // failure without setting it.
  FirmwareResult result;
  std::chrono::nanoseconds burnSentAt{0};
  // The handle lives only inside this if, so the port is closed again before the check below,
  // which is given the port's name and not the handle.
  if (PortHandle port = OpenFirmwarePort(
          env, reporter, portName, static_cast<int32_t>(image.bytes.size()), &result.portError)) {
    if (LinkLog* log = observer.traceLog(index, status))
      result.code = FirmwareThreadProc(image, port, env, reporter, *log, &burnSentAt);
    else
      result.traced = false;  // the port closes with `port`
  }
  // When a stop skips the check, `check` stays empty and FirmwareCheckSummary counts the board as
  // not checked to the end.
  if (result.code == 0 && check && !env.stop.requested()) {
    observer.checkStarted(index);
    const std::optional<int32_t> before =
        status.status ? std::optional<int32_t>(status.status->versionCode) : std::nullopt;
    result.check = CheckFirmwareAfterBurn(env, board, before, burnSentAt, *check);
  }
  // Reached on every path, failures included, because the observer closes the board's trace in
  // this call.
  observer.updateEnded(index, result);
  return result;
}

}  // namespace

// Puts each board on a line of its own. A reply that was not understood would show as version 0,
// but UpdateFirmwareAtOnce leaves such boards out of the list.
std::string FirmwareAllQuestion(const FirmwareImage& image,
                                const std::vector<BoardToUpdate>& boards) {
  std::string question = "Update the firmware of " + std::to_string(boards.size()) +
                         (boards.size() == 1 ? " board?" : " boards?");
  for (const BoardToUpdate& board : boards) {
    const int32_t version = board.answer.status ? board.answer.status->versionCode : 0;
    char shown[40];
    std::snprintf(shown, sizeof shown, " ver %d.%d", version / 100, version % 100);
    question += "\n" + board.port + ": " + StatusTypeName(board.answer) + shown;
  }
  question += "\nImage " + image.name + ": " + std::to_string(image.bytes.size()) + " bytes, " +
              ImageChecksumState(image) + ".";
  return question;
}

std::vector<PortFirmware> UpdateFirmwareAtOnce(Environment& env,
                                               const std::vector<std::string>& ports,
                                               const FirmwareImage& image,
                                               FirmwareObserver& observer,
                                               const std::optional<FirmwareCheckTiming>& check) {
  // This round must end on every port before the question is built, since the question names all
  // the boards at once. Entry i belongs to ports[i], and the observer is told the same index.
  std::vector<PortFirmware> boards = RunAtOnce(ports.size(), [&](size_t i) {
    return ProbeAndAskStatus<FirmwareResult>(env, ports[i], i, observer);
  });

  // Only a board whose reply was understood is known to be one this image is for.
  std::vector<size_t> chosen;
  // Runs parallel to `chosen`, which holds port indexes. If port 1 of three is left out, `chosen`
  // is {0, 2}, and k = 1 in the second round means port 2.
  std::vector<BoardToUpdate> named;
  for (size_t i = 0; i < boards.size(); ++i) {
    PortFirmware& board = boards[i];
    // Ports without a status, or cut short by a stop, are passed over without a skipped() call;
    // their own fields already tell how they ended.
    if (board.stopped || !board.status) continue;
    if (!board.status->status) {
      board.skipped = kStatusNotUnderstoodText;
      observer.skipped(i, board.skipped);
      continue;
    }
    chosen.push_back(i);
    named.push_back({ports[i], *board.status});
  }
  // The order of the tests keeps the question from being asked when there is nothing to update or
  // a stop has come. Both cases count as confirmed and go on to the second round.
  const bool confirmed = chosen.empty() || env.stop.requested() ||
                         observer.updateConfirmed(FirmwareAllQuestion(image, named));
  // A refusal that comes together with a stop is not recorded as declined: the second round then
  // runs, and its workers mark the boards stopped instead.
  if (!confirmed && !env.stop.requested()) {
    for (size_t i : chosen) {
      boards[i].skipped = kUpdateDeclinedText;
      observer.skipped(i, boards[i].skipped);
    }
    return boards;
  }

  // Each worker writes only its own board's element and the vector is not resized meanwhile, so no
  // lock is needed here.
  RunAtOnce(chosen.size(), [&](size_t k) {
    PortFirmware& board = boards[chosen[k]];
    // Asked again in each worker, because a stop may come after the confirmation. The board then
    // keeps an empty result.
    if ((board.stopped = env.stop.requested())) return false;
    board.result.emplace(
        UpdateOne(env, chosen[k], board.probe.openedName, *board.status, image, observer, check));
    // Also true when the update itself completed but a stop came before this line, so `stopped`
    // alone does not mean that the update failed.
    board.stopped = env.stop.requested();
    return true;
  });
  return boards;
}

namespace {

std::string Boards(size_t count) {
  return std::to_string(count) + (count == 1 ? " board" : " boards");
}

}  // namespace

// Counts only ports where a board was found. Three boards, one with new version 2.00, one silent
// and one without a check, give "1 of 3 boards now run a new version (2.00 on 1 board; 1 board did
// not come back; 1 board was not checked to the end)".
std::string FirmwareCheckSummary(const std::vector<PortFirmware>& boards) {
  size_t found = 0, renewed = 0, gone = 0, unchecked = 0;
  // Ordered maps, so the versions are listed from lowest to highest whatever the order of the
  // ports.
  std::map<int32_t, size_t> newVersions;
  std::map<int32_t, size_t> oldVersions;
  for (const PortFirmware& board : boards) {
    if (board.probe.outcome != ProbeOutcome::Found) continue;
    ++found;
    const FirmwareCheck* check =
        board.result && board.result->check ? &*board.result->check : nullptr;
    if (!check) {
      ++unchecked;
      continue;
    }
    switch (check->outcome) {
      case FirmwareCheckOutcome::kNewVersion:
        ++renewed;
        // The version outcomes must come with versionAfter set, since it is read here without a
        // test.
        ++newVersions[*check->versionAfter];
        break;
      case FirmwareCheckOutcome::kSameVersion:
        ++oldVersions[*check->versionAfter];
        break;
      case FirmwareCheckOutcome::kNoAnswer:
        ++gone;
        break;
      // A board whose earlier version is unknown did answer, but there is nothing to compare its
      // version with, so it counts as neither renewed nor old.
      case FirmwareCheckOutcome::kUnknownBefore:
      case FirmwareCheckOutcome::kStopped:
        ++unchecked;
        break;
    }
  }
  std::string summary =
      std::to_string(renewed) + " of " + std::to_string(found) +
      (found == 1 ? " board now runs a new version" : " boards now run a new version");
  std::vector<std::string> parts;
  for (const auto& [version, count] : newVersions)
    parts.push_back(FirmwareVersionText(version) + " on " + Boards(count));
  for (const auto& [version, count] : oldVersions)
    parts.push_back(Boards(count) + (count == 1 ? " still runs its" : " still run their") +
                    " old version " + FirmwareVersionText(version));
  if (gone) parts.push_back(Boards(gone) + " did not come back");
  if (unchecked)
    parts.push_back(Boards(unchecked) + (unchecked == 1 ? " was" : " were") +
                    " not checked to the end");
  if (parts.empty()) return summary;
  summary += " (";
  for (size_t i = 0; i < parts.size(); ++i) summary += (i ? "; " : "") + parts[i];
  return summary + ")";
}

bool AnyBoardChecked(const std::vector<PortFirmware>& boards) {
  for (const PortFirmware& board : boards)
    if (board.result && board.result->check) return true;
  return false;
}

// Stricter than the updates alone: a board that was found but skipped, declined or left unchecked
// has no check and makes the answer false.
bool EveryBoardTookNewFirmware(const std::vector<PortFirmware>& boards) {
  bool any = false;
  for (const PortFirmware& board : boards) {
    if (board.probe.outcome != ProbeOutcome::Found) continue;
    any = true;
    if (!board.result || !board.result->check || !board.result->check->tookNewFirmware())
      return false;
  }
  return any;
}

// Only an unchanged version and a missing answer are worded as failures; a stop or an unknown
// earlier version is not.
std::string FirmwareCheckRowState(const FirmwareCheck& check) {
  switch (check.outcome) {
    case FirmwareCheckOutcome::kNewVersion:
      return "runs " + FirmwareVersionText(*check.versionAfter);
    case FirmwareCheckOutcome::kSameVersion:
      return "failed: still runs " + FirmwareVersionText(*check.versionAfter);
    case FirmwareCheckOutcome::kUnknownBefore:
      return "runs " + FirmwareVersionText(*check.versionAfter) + ", before unknown";
    case FirmwareCheckOutcome::kStopped:
      return "stopped";
    case FirmwareCheckOutcome::kNoAnswer:
      break;
  }
  return "failed: did not come back";
}

const EveryBoardWords& FirmwareAllWords() {
  static const EveryBoardWords words{
      .failureCaption = kFirmwareCaption,
      .unended = "the update did not end",
      .notStarted = "stopped before the update",
      .working = "sending",
      .beforeWork = "found",
      .unit = "image bytes",
      .summary = "boards took the image and were sent the burn command",
      .kept = std::string("no board was sent the burn command after it; a board not updated ") +
              kNotBurnedText,
      .stoppedWhenAllSent = "stopped after the image, before the burn command"};
  return words;
}

FirmwareAll::FirmwareAll(FirmwareImage image, std::string imageName, std::string traceFolder,
                         const std::tm& started, std::optional<FirmwareCheckTiming> check)
    : image_(std::move(image)),
      imageName_(std::move(imageName)),
      check_(check),
      traceFolder_(std::move(traceFolder)),
      started_(started) {}

std::vector<PortEnd> FirmwareAll::run(Environment& env, const std::vector<PortIdentity>& ports,
                                      BoardLedger& ledger) {
  // The ledger and the traces must be in place before UpdateFirmwareAtOnce, whose workers reach
  // both through the callbacks.
  ledger_ = &ledger;
  traces_.emplace(traceFolder_, ports, started_);
  // Assigned only after all workers have ended, so the callbacks must not look for results in
  // boards_.
  boards_ = UpdateFirmwareAtOnce(env, PortNames(ports), image_, *this, check_);
  return PortEnds(boards_);
}

bool FirmwareAll::updateConfirmed(const std::string& question) {
  return ledger().confirm(question, kFirmwareCaption);
}

LinkLog* FirmwareAll::traceLog(size_t index, const StatusAnswer& status) {
  ledger().working(index);
  std::string failure;
  LinkLog* log = traces_->open(index, status, &failure);
  // On a null log UpdateOne only clears `traced`, so the reason has to reach the ledger from here.
  if (!log) ledger().failSilently(index, failure);
  return log;
}

void FirmwareAll::checkStarted(size_t index) {
  ledger().restarting(index);
}

void FirmwareAll::updateEnded(size_t index, const FirmwareResult& result) {
  // A trace that could not be written fails the run after the board's outcome.
  if (std::optional<std::string> failed = traces_->close(index))
    ledger().failAfterOutcome(index, std::move(*failed));
  // An update that failed without a message fails for the cause its port gave.
  if (result.code != 0)
    ledger().failSilently(index, result.portError.empty() ? "the update failed" : result.portError);
  // A check is made only after code 0, so this never follows the failure reported just above.
  if (result.check)
    ledger().answeredAgain(index, result.check->statusAfter, FirmwareCheckRowState(*result.check));
}

std::optional<RunAfterword> FirmwareAll::afterword() const {
  // Without any check there is no verdict on versions, and no afterword to fail the run. Once one
  // board was checked, every board found must have a new version for `succeeded` to hold.
  if (!check_ || !AnyBoardChecked(boards_)) return std::nullopt;
  RunAfterword afterword;
  afterword.caption = kFirmwareCheckCaption;
  for (size_t i = 0; i < boards_.size(); ++i) {
    const std::optional<FirmwareResult>& result = boards_[i].result;
    if (result && result->check)
      afterword.boards.emplace_back(i, FirmwareCheckText(*result->check, *check_));
  }
  afterword.summary = FirmwareCheckSummary(boards_);
  afterword.succeeded = EveryBoardTookNewFirmware(boards_);
  return afterword;
}

void FirmwareAll::writeRunMembers(JsonWriter& json) const {
  // The image sent is the run's: every board is sent the same bytes.
  WriteFirmwareImageMembers(json, imageName_, &image_);
}

void FirmwareAll::writeBoardMembers(size_t index, JsonWriter& json) const {
  // Each board's version check, when one was made.
  if (index >= boards_.size()) return;
  const std::optional<FirmwareResult>& result = boards_[index].result;
  WriteFirmwareCheckMembers(json, result && result->check ? &*result->check : nullptr);
}

}  // namespace doraviz
