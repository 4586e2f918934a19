#include "core/parallel/firmware_at_once.h"

#include <cstdio>

#include "core/manage/firmware_update.h"
#include "core/parallel/run_at_once.h"

namespace doraviz {

namespace {

// The update of the board on port `index`, as the single-board update runs it.
FirmwareResult UpdateOne(Environment& env, size_t index, const std::string& board,
                         const StatusAnswer& status, const FirmwareImage& image,
                         FirmwareObserver& observer) {
  std::string portName = board;
  Reporter& reporter = observer.reporter(index);
  FirmwareResult result;
  if (PortHandle port = OpenFirmwarePort(
          env, reporter, portName, static_cast<int32_t>(image.bytes.size()), &result.portError)) {
    if (LinkLog* log = observer.traceLog(index, status))
      result.code = FirmwareThreadProc(image, port, env, reporter, *log);
    else
      result.traced = false;  // the port closes with `port`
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
                                               FirmwareObserver& observer) {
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
        UpdateOne(env, chosen[k], board.probe.openedName, *board.status, image, observer));
    board.stopped = env.stop.requested();
    return true;
  });
  return boards;
}

}  // namespace doraviz
