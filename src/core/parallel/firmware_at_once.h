#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/link/environment.h"
#include "core/link/link_trace.h"
#include "core/manage/firmware_update.h"
#include "core/parallel/each_board_at_once.h"
#include "core/report/reporter.h"

namespace doraviz {

// How one board's firmware update ended: FirmwareThreadProc's answer (0 burned, 1 any failure),
// and when its port could not be opened, the reason behind the message.
struct FirmwareResult {
  uint32_t code = 1;
  std::string portError;
  bool traced = true;  // false when the board was left alone for want of its trace
};

using PortFirmware = BoardAtOnce<FirmwareResult>;

// Why a board that answered its status is not updated (BoardsObserver::skipped).
inline constexpr const char* kStatusNotUnderstoodText = "its status reply was not understood";
inline constexpr const char* kUpdateDeclinedText = "the update was declined";

// What a caller of UpdateFirmwareAtOnce gives every port's worker, beside the probe and status of
// BoardsObserver. Each call comes from the worker of that port, except the question.
class FirmwareObserver : public BoardsObserver {
 public:
  // The reporter of that board's update: its own, called from its worker alone. The image was
  // checked before any board was touched, so no worker asks it a question.
  virtual Reporter& reporter(size_t index) = 0;
  // Asked once, on the thread that called UpdateFirmwareAtOnce, when every board's status is in
  // and before any board hears a byte of the update (FirmwareAllQuestion: the boards and the
  // image). True updates them; false leaves every one alone. Not asked when no board is to be
  // updated or a stop came.
  virtual bool updateConfirmed(const std::string& question) = 0;
  // Where the exchange with the board on port `index` is traced, asked once its port is open and
  // before the board hears a byte of the update; nothing leaves the board alone.
  virtual LinkLog* traceLog(size_t index, const StatusAnswer& status) = 0;
  // The update of port `index` has ended.
  virtual void updateEnded(size_t /*index*/, const FirmwareResult& /*result*/) {}
};

// One board the update is about to go to: its port and its status answer, one that was understood.
struct BoardToUpdate {
  std::string port;
  StatusAnswer answer;
};

// The one question before every board is updated: how many boards, each one's port, type and
// version, and the image's name, size and checksum state. No is the safe answer.
std::string FirmwareAllQuestion(const FirmwareImage& image,
                                const std::vector<BoardToUpdate>& boards);

// The image, read and checked once (ReadFirmwareImage), to every board on `ports`: the probe and
// the status exchange on every port at the same time (ProbeAndAskStatus); then, once every status
// is in, the boards whose status reply was understood are named in one question
// (FirmwareAllQuestion, FirmwareObserver::updateConfirmed), and those the operator lets go get
// exactly the single-board update (OpenFirmwarePort, FirmwareThreadProc), again all at the same
// time, each board with its own port and trace and every one with the bytes that were checked. A
// board whose reply was not understood, and every board once the operator declined, is skipped
// (BoardsObserver::skipped). A board whose update fails stops no other. Returns when every worker
// has ended, with what became of each port in the order of `ports`.
std::vector<PortFirmware> UpdateFirmwareAtOnce(Environment& env,
                                               const std::vector<std::string>& ports,
                                               const FirmwareImage& image,
                                               FirmwareObserver& observer);

}  // namespace doraviz
