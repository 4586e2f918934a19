#include "core/firmware/firmware_all.h"

#include <cstdio>
#include <map>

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
  FirmwareResult result;
  std::chrono::nanoseconds burnSentAt{0};
  if (PortHandle port = OpenFirmwarePort(
          env, reporter, portName, static_cast<int32_t>(image.bytes.size()), &result.portError)) {
    if (LinkLog* log = observer.traceLog(index, status))
      result.code = FirmwareThreadProc(image, port, env, reporter, *log, &burnSentAt);
    else
      result.traced = false;  // the port closes with `port`
  }
  if (result.code == 0 && check && !env.stop.requested()) {
    observer.checkStarted(index);
    const std::optional<int32_t> before =
        status.status ? std::optional<int32_t>(status.status->versionCode) : std::nullopt;
    result.check = CheckFirmwareAfterBurn(env, board, before, burnSentAt, *check);
  }
  observer.updateEnded(index, result);
  return result;
}

}  // namespace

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
  std::vector<PortFirmware> boards = RunAtOnce(ports.size(), [&](size_t i) {
    return ProbeAndAskStatus<FirmwareResult>(env, ports[i], i, observer);
  });

  // Only a board whose reply was understood is known to be one this image is for.
  std::vector<size_t> chosen;
  std::vector<BoardToUpdate> named;
  for (size_t i = 0; i < boards.size(); ++i) {
    PortFirmware& board = boards[i];
    if (board.stopped || !board.status) continue;
    if (!board.status->status) {
      board.skipped = kStatusNotUnderstoodText;
      observer.skipped(i, board.skipped);
      continue;
    }
    chosen.push_back(i);
    named.push_back({ports[i], *board.status});
  }
  const bool confirmed = chosen.empty() || env.stop.requested() ||
                         observer.updateConfirmed(FirmwareAllQuestion(image, named));
  if (!confirmed && !env.stop.requested()) {
    for (size_t i : chosen) {
      boards[i].skipped = kUpdateDeclinedText;
      observer.skipped(i, boards[i].skipped);
    }
    return boards;
  }

  RunAtOnce(chosen.size(), [&](size_t k) {
    PortFirmware& board = boards[chosen[k]];
    if ((board.stopped = env.stop.requested())) return false;
    board.result.emplace(
        UpdateOne(env, chosen[k], board.probe.openedName, *board.status, image, observer, check));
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

std::string FirmwareCheckSummary(const std::vector<PortFirmware>& boards) {
  size_t found = 0, renewed = 0, gone = 0, unchecked = 0;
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
        ++newVersions[*check->versionAfter];
        break;
      case FirmwareCheckOutcome::kSameVersion:
        ++oldVersions[*check->versionAfter];
        break;
      case FirmwareCheckOutcome::kNoAnswer:
        ++gone;
        break;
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

}  // namespace doraviz
